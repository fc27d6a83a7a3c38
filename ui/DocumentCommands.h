#pragma once

#include <QObject>
#include <QPointer>

class CWindowContext;
class CMarksCommands;
class CRecentFileList;
class CBookmarkDocument;
class ISignInControl;
class QAction;
class QMenu;

// The file commands of the window: New, Open, Save, Save As, Save a copy, the recent file
// list, e-mailing, Statistics and Empty Deleted Bookmarks. The document does the work; this
// class connects it to the actions, the recent file list, the title and the views.
class CDocumentCommands final : public QObject {
    Q_OBJECT
public:
    // The statistics window counts duplicates through the marks commands and shows secrets
    // through the sign-in state; either may be null.
    CDocumentCommands(CWindowContext& frame, CRecentFileList& recent, CMarksCommands* marks,
                      ISignInControl* signIn, QObject* parent);

    // "New": asks to save first when ask is set; false when cancelled.
    bool NewFile(bool ask = true);
    // Opens a file into the document (no save question). A failed open keeps the document
    // that was open and says why. With quiet set a file that does not exist fails without a
    // message.
    bool OpenFile(const QString& path, bool quiet = false);
    // "Open": save question, the file dialog, then the file.
    bool OpenWithDialog();
    // An entry of the recent file list; a file that fails to open leaves the list.
    bool OpenRecent(int index);
    bool Save();
    bool SaveAs();
    bool SaveCopyAs();
    void EmptyTrash();
    void ShowStatistics();

    // The recent files as they appear in the File menu.
    QList<QAction*> RecentActions() const { return m_recentActions; }

private:
    void Register();
    void AfterDocumentReplaced();
    void RememberPath();
    void RebuildRecentMenu();

    CWindowContext& m_window;
    CMarksCommands* m_marks = nullptr;
    ISignInControl* m_signIn = nullptr;
    CBookmarkDocument& m_doc;
    CRecentFileList& m_recent;
    QList<QAction*> m_recentActions;
};
