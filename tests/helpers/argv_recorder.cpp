// A stand-in browser for the launcher tests: writes the arguments it was started with (not its
// own name) into the folder named by TESSEL_ARGV_RECORD_DIR, as one file per run named by its
// process id, each argument followed by a NUL byte. The file appears whole (written under a
// temporary name, then renamed).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* dir = std::getenv("TESSEL_ARGV_RECORD_DIR");
    if (!dir || !*dir)
        return 2;
    const std::string base = std::string(dir) + "/argv-" + std::to_string(getpid());
    const std::string temp = base + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::fwrite(arg.data(), 1, arg.size(), file);
        std::fputc('\0', file);
    }
    if (std::fclose(file) != 0)
        return 4;
    return std::rename(temp.c_str(), (base + ".args").c_str()) == 0 ? 0 : 5;
}
