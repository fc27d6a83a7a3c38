#pragma once

#include "ui/properties/AddBookmarkSheet.h"
#include "ui/properties/SheetContext.h"

#include <QObject>

class CBookmarkBar;
class CWindowContext;
class CBookmarkListCommands;
class ISignInControl;

// The property sheets and password windows in the main window: "Bookmark properties" of the
// list, "Folder properties" of the tree, the bookmark bar's Apply, Undo and Close, "Reveal
// passwords..." and "Password generator". It also makes the sheet the add-bookmark dialog
// embeds.
class CPropertiesCommands final : public QObject {
    Q_OBJECT
public:
    // The sheets show secrets through the sign-in state; the bookmark bar (may be null) edits the
    // list's bookmark beside it.
    CPropertiesCommands(CWindowContext& frame, CBookmarkListCommands& list, ISignInControl* signIn,
                        CBookmarkBar* bar);

    const CSheetContext& Context() const { return m_context; }
    AddBookmarkSheetFactory AddSheetFactory() const;
    CBookmarkBar* Bar() const { return m_bar; }

private:
    void Register();
    void UpdateClipboardDelay();

    CWindowContext& m_window;
    CSheetContext m_context;
    CBookmarkBar* m_bar = nullptr;
};
