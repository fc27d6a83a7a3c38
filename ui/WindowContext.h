#pragma once

#include "ui/WindowServices.h"

class CActionCollection;
class CFindBar;
class CFolderTree;
class CPaneCommandRouter;
class CBookmarkDocument;
class CBookmarkList;
class QMenuBar;
class QString;
class QWidget;

// What the parts of the window ask of the window itself: its title and command states, its
// bars, the find bar's focus and scope, the status line. CMainWindow implements it; nothing else
// of the frame reaches the features.
class IWindowFrame {
public:
    virtual ~IWindowFrame() = default;

    // The window as a widget: the parent of dialogs and the owner of the command sets.
    virtual QWidget* Widget() = 0;
    virtual QMenuBar* MenuBar() = 0;
    // The window title from the document's title.
    virtual void UpdateTitle() = 0;
    // Decides enabling and check marks of every command now.
    virtual void UpdateCommands() = 0;
    // The bars shown now, as the bits of "VisBars" (Bars:: in FramePlacement.h).
    virtual int VisibleBars() const = 0;
    virtual void SetBarVisible(int bar, bool visible) = 0;
    // Puts the focus into the find bar's box when the find bar shows; false when it does not.
    virtual bool FocusFindBox() = 0;
    // The quick search's scope: the current folder, with its subfolders when asked.
    virtual void SetFindScope(bool includeSubfolders) = 0;
    // A message in the status bar.
    virtual void ShowStatus(const QString& text) = 0;
    // Set while Exit runs the close sequence.
    virtual bool IsExiting() const = 0;
    // Whether the notification-area icon shows in a notification area now.
    virtual bool TrayShown() const = 0;
    // Shows the window and brings it forward.
    virtual void BringToFront() = 0;
};

// Everything a feature of the window works with: the document, the desktop services, the
// actions of the command table, the pane router, both panes, the find bar and the window's
// narrow interface. The window makes one and hands it to every feature's command set
// (WindowAssembly); features take their peers in their constructors, never the frame.
class CWindowContext final {
public:
    CWindowContext(CBookmarkDocument& doc, const CMainWindowServices& services,
                   CActionCollection& actions, CPaneCommandRouter& panes, CFolderTree& tree,
                   CBookmarkList& list, CFindBar& findBar, IWindowFrame& window)
        : m_doc(doc), m_services(services), m_actions(actions), m_panes(panes), m_tree(tree),
          m_list(list), m_findBar(findBar), m_window(window) {}

    CBookmarkDocument& Document() const { return m_doc; }
    const CMainWindowServices& Services() const { return m_services; }
    CActionCollection& Actions() const { return m_actions; }
    // Commands both panes handle go to the active pane through this router.
    CPaneCommandRouter& PaneCommands() const { return m_panes; }
    CFolderTree* FolderTree() const { return &m_tree; }
    CBookmarkList* ListView() const { return &m_list; }
    CFindBar* FindBar() const { return &m_findBar; }
    IWindowFrame& Window() const { return m_window; }

    // The window's calls most features make.
    QWidget* Widget() const { return m_window.Widget(); }
    void UpdateTitle() const { m_window.UpdateTitle(); }
    void UpdateCommands() const { m_window.UpdateCommands(); }
    int VisibleBars() const { return m_window.VisibleBars(); }
    void SetBarVisible(int bar, bool visible) const { m_window.SetBarVisible(bar, visible); }
    bool IsExiting() const { return m_window.IsExiting(); }

private:
    CBookmarkDocument& m_doc;
    const CMainWindowServices& m_services;
    CActionCollection& m_actions;
    CPaneCommandRouter& m_panes;
    CFolderTree& m_tree;
    CBookmarkList& m_list;
    CFindBar& m_findBar;
    IWindowFrame& m_window;
};
