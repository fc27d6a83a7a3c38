#pragma once

#include "ui/base/Dialog.h"

#include <QStringList>

class IFileChooser;
class QCheckBox;
class QTreeWidget;

// "Import Netscape/Mozilla Bookmark Files": the bookmark files found on this machine, every
// one ticked; "&Add file..." appends another, ticked. OK gives the ticked files in list order
// and the "&Include comments" choice. Besides Netscape files the list holds the browsers' own
// stores (Chromium-family "Bookmarks", Firefox "places.sqlite"); the import reads each by its
// kind. The dialog keeps its size, not its position.
class CNetscapeBookmarkFilesDialog final : public CPersistDialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 164;

    // found: the files to list (BrowserStores::FindBrowserBookmarkFiles for the real dialog).
    CNetscapeBookmarkFilesDialog(const QStringList& found, IFileChooser* files,
                                 ISettingsStore* store, QWidget* parent = nullptr);

    // The ticked files in list order (after OK).
    QStringList CheckedFiles() const;
    bool IncludeComments() const;

    // "&Add file...".
    void AddFile();
    void AppendFile(const QString& path);

    QTreeWidget* List() const { return m_list; }

private:
    IFileChooser* m_files;
    QTreeWidget* m_list = nullptr;
    QCheckBox* m_comments = nullptr;
};
