#include <cstdio>

// tesselcli: scripting access to the settings store and to bookmark files.
int main(int argc, char** argv) {
    (void)argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: tesselcli COMMAND [ARGS...]\n");
        return 2;
    }
    std::fprintf(stderr, "usage: tesselcli COMMAND [ARGS...]\n");
    return 2;
}
