#pragma once

#include "webcheck/LinkCheckCommand.h"

#include <QStringList>

// tesselcli check-links FILE [--all|--unchecked|--failures] [--json] [--apply-recommended]
//
// The dead link check of a bookmark file with 20 executors (see RunLinkCheckCommand). The
// file is read and written through the given functions. Progress ("done of total") goes to
// standard error when that is a terminal; Ctrl+C stops the check, after which the results
// obtained so far are saved and nothing is applied. `args` are the words after
// "check-links".
int RunCheckLinksCommand(const QStringList& args, const LinkCheckLoadFunc& load,
                         const LinkCheckSaveFunc& save);
