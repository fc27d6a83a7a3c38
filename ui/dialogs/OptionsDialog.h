#pragma once

#include "app/OptionsSheet.h"
#include "ui/base/Dialog.h"
#include "ui/dialogs/OptionsContext.h"

class COptionsBrowserPage;
class COptionsHotkeyPage;
class COptionsPage;
class QTabWidget;

// The Options dialog: six pages (General, Bookmark & folder, Browser, Search, Hotkey,
// Startup) over a copy of the settings values. OK checks every page (a refused value keeps
// the dialog open on its page with the focus on the box), applies the dialog's rules to the
// copy and closes; Cancel leaves the copy unused. The dialog keeps its rectangle in the
// section "Settings".
//
// The main window runs it like this (hotkeys unregistered meanwhile, so that they can be
// typed into the hotkey controls):
//     COptionsValues copy = options;
//     if (COptionsDialog::Run(this, copy, context)) {
//         options.TakeOver(copy); options.Save(); options.Apply();
//     }
// A second Options command while the dialog is open only brings it forward: Run does that
// and answers false.
class COptionsDialog : public CPersistDialog {
    Q_OBJECT
public:
    static constexpr int kResourceId = 150;
    enum Page { GeneralPage, BookmarkPage, BrowserPage, SearchPage, HotkeyPage, StartupPage };
    static constexpr int kPageCount = 6;

    COptionsDialog(const COptionsValues& values, const COptionsDialogContext& context,
                   QWidget* parent = nullptr);
    ~COptionsDialog() override;

    // Runs the dialog modally on values' StartPage; on OK the checked values replace values
    // and the answer is true. When an Options dialog is already open it is only brought to
    // the foreground (false).
    static bool Run(QWidget* parent, COptionsValues& values, const COptionsDialogContext& context);

    // The open Options dialog, if any; raises and activates it (false when none is open).
    static COptionsDialog* Current();
    static bool BringCurrentToFront();

    // The copy the dialog works on (taken from the controls by OK).
    const COptionsValues& Values() const { return m_values; }

    QTabWidget* Tabs() const { return m_tabs; }
    COptionsHotkeyPage* Hotkeys() const { return m_hotkeys; }
    COptionsBrowserPage* Browsers() const { return m_browsers; }

protected:
    bool Validate() override;
    void OnFirstShow() override;

private:
    COptionsValues m_values;
    COptionsDialogContext m_context;
    QTabWidget* m_tabs;
    COptionsPage* m_pages[kPageCount] = {};
    COptionsHotkeyPage* m_hotkeys = nullptr;
    COptionsBrowserPage* m_browsers = nullptr;
};
