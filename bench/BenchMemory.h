#pragma once

#include <sys/resource.h>

#include <cstdio>

// The memory figures the benches print, in KiB.
namespace bench {

// The most this process has held in memory so far.
inline long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What it holds now (-1 when /proc cannot be read).
inline long CurrentRssKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * 4 : -1;
}

} // namespace bench
