/*
 * Fills a CCliDocument from a loaded document and wraps the injected load, claim and save
 * functions, printing an error line on Err when they fail.
 */
#include "cli/CliDocument.h"

#include "store/BookmarkDocument.h"

#include <QTextStream>

CCliDocument CCliDocument::Of(CBookmarkDocument& doc) {
    CCliDocument d;
    d.Roots = doc.Roots();
    // These are pointers into doc, so doc must outlive the result.
    d.Trash = &doc.Trash();
    d.Urls = &doc.Urls();
    d.Tags = &doc.Tags();
    d.Highlights = &doc.Highlights();
    d.SavedSearches = &doc.SavedSearches();
    return d;
}

void CCliIo::Fail(const QString& text) const {
    if (!Err)
        return;
    *Err << "tesselcli: " << text << '\n';
    Err->flush();
}

bool CCliIo::Open(const QString& path, CliOpen mode, CCliDocument& doc) const {
    QString error;
    const bool loaded = Load && Load(path, mode, doc, error);
    // A load that succeeds but has no root folder still fails, and that reason replaces any error
    // Load gave.
    if (loaded && doc.Root())
        return true;
    if (!Load)
        error = QStringLiteral("reading bookmark files is not available");
    else if (loaded)
        error = QStringLiteral("the bookmark file has no folders");
    // An empty reason from Load becomes "unknown error".
    Fail(QStringLiteral("cannot read %1: %2")
             .arg(path, error.isEmpty() ? QStringLiteral("unknown error") : error));
    return false;
}

bool CCliIo::OpenForWriting(const QString& path, CliOpen mode, CCliDocument& doc) const {
    QString message;
    // Claim runs before Load, so a file that another program holds is refused without being read.
    if (Claim && !Claim(path, message)) {
        Fail(message);
        return false;
    }
    return Open(path, mode, doc);
}

bool CCliIo::WriteBack(const QString& path) const {
    QString error;
    // A missing Save function fails too, reported as "unknown error".
    if (Save && Save(path, error))
        return true;
    Fail(QStringLiteral("cannot save %1: %2")
             .arg(path, error.isEmpty() ? QStringLiteral("unknown error") : error));
    return false;
}
