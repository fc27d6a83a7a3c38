#include "bridge/Manifest.h"
#include "bridge/NativeHost.h"
#include "platform/ProcessStart.h"

#include <cstdio>
#include <string>
#include <vector>

// Started by the browser with arguments of its own (the manifest path, the add-on origin), which
// the host does not read. Only "--install" and "--uninstall" as the first argument are ours.
int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string first = argv[1];
        if (first == "--install" || first == "--uninstall") {
            const std::vector<std::string> args(argv + 1, argv + argc);
            const std::string dir = ProcessStart::SelfDirectory();
            return bridge::RunManifestCommand(args, dir + "/tesselbridge");
        }
    }
    const std::string program =
        ProcessStart::FindProgram("tesselbox", ProcessStart::SelfDirectory());
    return bridge::RunHost(stdin, program);
}
