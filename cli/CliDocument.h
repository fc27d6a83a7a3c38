#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CBookmarkUrls;
class CHighlightManager;
class CBookmarkDocument;
class CFolder;
class CSavedSearchManager;
class CTagManager;
class QTextStream;

// A bookmark file a tesselcli command has opened: the parts of its document the commands work
// on. Owner keeps them alive until the command has returned.
struct CCliDocument {
    QList<CFolder*> Roots;         // the first is the root folder paths start from
    CFolder* Trash = nullptr;      // "Deleted Bookmarks"
    CBookmarkUrls* Urls = nullptr; // the URL index; null: a command indexes itself
    CTagManager* Tags = nullptr;
    CHighlightManager* Highlights = nullptr;
    CSavedSearchManager* SavedSearches = nullptr;
    std::shared_ptr<void> Owner;

    CFolder* Root() const { return Roots.value(0); }
    // Every part of a document (Owner left empty).
    static CCliDocument Of(CBookmarkDocument& doc);
};

// Whether a command may start a new bookmark file where none is.
enum class CliOpen { Existing, CreateMissing };

// Reads the bookmark file at path; false with the reason in error.
using CliLoadFn =
    std::function<bool(const QString& path, CliOpen mode, CCliDocument& doc, QString& error)>;
// Writes the loaded document back to path through the safe save; false with the reason.
using CliSaveFn = std::function<bool(const QString& path, QString& error)>;
// Makes path the command's own to change until it has been saved: false with the whole message
// when another program is writing it or holds it open.
using CliClaimFn = std::function<bool(const QString& path, QString& message)>;

// What a file command works with: the load and save of the bookmark file (the program connects
// the real file, tests a tree of their own) and the streams to print to.
struct CCliIo {
    CliLoadFn Load;
    CliSaveFn Save;
    QTextStream* Out = nullptr;
    QTextStream* Err = nullptr;
    CliClaimFn Claim; // empty: nothing to claim (tests)

    // Load, printing "tesselcli: cannot read FILE: reason" on Err when it fails. A document
    // without root folder fails too.
    bool Open(const QString& path, CliOpen mode, CCliDocument& doc) const;
    // Open for a command that may write the file back: Claim first (its message on Err when it
    // fails, "tesselcli: " before it), so that the whole read-change-write is the command's.
    bool OpenForWriting(const QString& path, CliOpen mode, CCliDocument& doc) const;
    // Save, printing "tesselcli: cannot save FILE: reason" on Err when it fails.
    bool WriteBack(const QString& path) const;
    // One line on Err ("tesselcli: " and the text).
    void Fail(const QString& text) const;
};
