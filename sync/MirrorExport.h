#pragma once

#include <QDateTime>
#include <QString>

class CBrowserMirror;

namespace BrowserSync {

// Writes the browser folder as a Netscape bookmark file (as browsers export them), for the
// backup taken before a first synchronization. False when the file could not be written.
bool ExportMirror(const CBrowserMirror& mirror, const QString& path);

// "Chromium Bookmarks bar 2026-12-14 061500.html": the name of that backup in its folder.
QString MirrorBackupName(const QString& browser, const QString& folder, const QDateTime& when);

} // namespace BrowserSync
