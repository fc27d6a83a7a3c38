#pragma once

#include <QString>

// Keeps other processes of the same user out of a process that holds a master key or decoded
// secrets: not dumpable (no ptrace attach, no reading of /proc/PID/mem by a process without
// CAP_SYS_PTRACE) and no core file. Called first thing by the programs that read bookmark files
// and for the whole run: secrets may stay in freed memory after they are let go, so the process
// never becomes dumpable again.
namespace ProcessHardening {

struct Result {
    bool notDumpable = false;
    bool noCoreFile = false;
    // The system's reason for each step that failed, for the log; empty when both held.
    QString error;
};

Result KeepSecretsIn();

// Whether another process of the same user could attach to this one.
bool IsDumpable();

} // namespace ProcessHardening
