#pragma once

#include "webcheck/UrlCheck.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class CBookmarkUrls;
class CRodoRuveFolder;
class QTextStream;

// The parts of a loaded bookmark document that the dead link check needs. The loader keeps
// the document alive until the command has returned.
struct CLinkCheckDocument {
    QList<CRodoRuveFolder*> roots;
    CRodoRuveFolder* trash = nullptr; // the Deleted Bookmarks folder
    // The document's URL index; when null the command indexes roots and trash itself.
    CBookmarkUrls* urls = nullptr;
};

// Reads the bookmark file into a document; false with a one-line error text on failure.
using LinkCheckLoadFunc =
    std::function<bool(const QString& path, CLinkCheckDocument& document, QString& error)>;
// Writes the loaded document back to the file safely; false with an error text on failure.
using LinkCheckSaveFunc = std::function<bool(const QString& path, QString& error)>;

struct CLinkCheckCommandEnv {
    QTextStream* out = nullptr;
    QTextStream* err = nullptr;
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
int RunLinkCheckCommand(const QStringList& args, const LinkCheckLoadFunc& load,
                        const LinkCheckSaveFunc& save, CLinkCheckCommandEnv& env);

// "FILE [--all|--unchecked|--failures] [--json] [--apply-recommended]"
QString LinkCheckCommandUsage();
