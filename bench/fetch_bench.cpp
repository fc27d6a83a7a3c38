// Fetches a 5 MB page from a loopback HTTP server and prints the time each fetch takes and
// the peak memory of the process.
//
// The loopback server of the tests is compiled into this program.
#include "tests/support/HttpTestServer.cpp"

#include "webcheck/WebPageFetcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// ru_maxrss is the process's high-water mark and never goes down, so the second reading covers the
// fetches and the reads.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The header is followed by the same line repeated for as long as one more line stays under the
// target; the closing tags come after that, so the page ends within one line plus those tags of
// the requested size. The text mixes non-ASCII bytes with entities, so reading it exercises
// charset handling as well as entity handling.
std::string MakePage(std::size_t bytes) {
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                       "<title>Bench &amp; page &#x2014; f\xC3\xBCnf MB</title>"
                       "<meta name=\"description\" content=\"A large page\"></head><body>\n";
    const std::string line = "<p>Gr\xC3\xBC\xC3\x9F"
                             "e aus K\xC3\xB6ln, \xE6\x97\xA5\xE6\x9C\xAC "
                             "&amp; more text to fill the page with words.</p>\n";
    while (page.size() + line.size() < bytes)
        page += line;
    page += "</body></html>";
    return page;
}

} // namespace

int main() {
    constexpr std::size_t kPageBytes = 5 * 1024 * 1024;
    constexpr int kRounds = 5;

    CHttpTestServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "could not start the loopback server\n");
        return 1;
    }
    const std::string page = MakePage(kPageBytes);
    server.AddRoute("/big", 200, {{"Content-Type", "text/html"}}, page);
    std::printf("page: %zu bytes\n", page.size());
    std::printf("peak memory before fetching: %ld KB\n", PeakKilobytes());

    std::vector<double> fetchMs;
    for (int round = 0; round < kRounds; ++round) {
        // A new fetcher each round keeps state from carrying over between fetches.
        CWebPageFetcher fetcher;
        fetcher.SetUrl(server.Url("/big"));
        const auto start = std::chrono::steady_clock::now();
        const bool ok = fetcher.Fetch();
        const auto end = std::chrono::steady_clock::now();
        fetchMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        std::printf("fetch %d: %s, %.1f ms, title \"%s\"\n", round + 1, ok ? "ok" : "FAILED",
                    fetchMs.back(), fetcher.Title().toUtf8().constData());
    }

    // ReadPage gets the same bytes without the network, which separates parsing time from download
    // time.
    const QByteArray bytes(page.data(), static_cast<qsizetype>(page.size()));
    std::vector<double> readMs;
    for (int round = 0; round < kRounds; ++round) {
        CWebPageFetcher reader;
        const auto start = std::chrono::steady_clock::now();
        reader.ReadPage(bytes);
        const auto end = std::chrono::steady_clock::now();
        readMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }

    // After sorting, index kRounds / 2, which is 2 of 5, is the median and the front is the best
    // time.
    std::sort(fetchMs.begin(), fetchMs.end());
    std::sort(readMs.begin(), readMs.end());
    std::printf("fetch (download + read): median %.1f ms, best %.1f ms\n", fetchMs[kRounds / 2],
                fetchMs.front());
    std::printf("read only (detect + convert + extract): median %.1f ms\n", readMs[kRounds / 2]);
    std::printf("peak memory: %ld KB\n", PeakKilobytes());
    return 0;
}
