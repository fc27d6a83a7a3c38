#pragma once

// Starting the other programs of the system: found by name in the program's own folder first,
// then in the folders of PATH, and started with an argument vector (never through a shell).
// Kept free of Qt so that the small programs can use it.

#include <string>
#include <vector>

namespace ProcessStart {

// Folder that holds the running executable (empty when it cannot be told).
std::string SelfDirectory();

// The full path of the program: selfDir/name when executable there, else the first executable
// name in an absolute PATH folder; empty when not found.
std::string FindProgram(const std::string& name, const std::string& selfDir);

// Starts the program in a session of its own, without waiting for it; the caller should ignore
// SIGCHLD (or reap) so that ended programs leave no zombies. False when the start failed.
// pid, when given, receives the started process's id (for the caller that reaps it).
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   int* pid = nullptr);

// How the started program's standard streams are set up: by default it shares the caller's.
struct StartStreams {
    // Given: the program reads this text on its standard input (an anonymous in-memory file, so
    // any length is handed over at once), and its standard output goes to /dev/null. Nothing
    // of the caller's input or output is shared then: a host whose standard streams are a
    // browser's pipes keeps them to itself.
    const std::string* input = nullptr;
    // The program's standard input and output are /dev/null (standard error is still shared).
    bool detachInputOutput = false;
    // Given: the program can read this text from file descriptor 3 (an anonymous in-memory file
    // as well), beside whatever its standard input holds.
    const std::string* extraInput = nullptr;
};

// As above, with the standard streams set up as asked. error, when given, receives the reason
// of a failed start.
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const StartStreams& streams, int* pid = nullptr, std::string* error = nullptr);

} // namespace ProcessStart
