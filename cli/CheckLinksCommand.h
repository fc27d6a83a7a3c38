#pragma once

#include "cli/CliDocument.h"
#include "webcheck/UrlCheck.h"

#include <QStringList>

#include <atomic>

struct CLinkCheckCommandEnv {
    // Show "done of total" on err while the check runs (for a terminal).
    bool showProgress = false;
    // Set (for example by a SIGINT handler) to stop the check early.
    const std::atomic<bool>* interrupted = nullptr;
    CUrlCheckOptions options;
    int executors = 20;
};

// tesselcli check-links FILE [--all|--unchecked|--failures] [--json] [--apply-recommended]
//
// Checks the bookmarks of the file (all that are not excluded and not in the Deleted
// Bookmarks folder; only never checked ones; only previous failures) and prints a line per
// failed bookmark, or with --json one array with an object per checked bookmark. The new
// scores and check dates are saved to the file; --apply-recommended also applies the actions
// of the failed bookmarks whose score has reached the consistency threshold. An interrupted
// check saves the results obtained so far and applies nothing. `args` are the words after
// "check-links". Returns 0 on success, 1 when the file could not be read or written, 2 for
// wrong arguments, 130 when interrupted.
int RunLinkCheckCommand(const QStringList& args, const CCliIo& io, const CLinkCheckCommandEnv& env);

// The command as tesselcli runs it: progress on standard error when that is a terminal, and
// Ctrl+C stops the check (the results obtained so far are saved, nothing is applied).
int RunCheckLinksCommand(const QStringList& args, const CCliIo& io);

// "FILE [--all|--unchecked|--failures] [--json] [--apply-recommended]"
QString LinkCheckCommandUsage();
