#pragma once

#include "ui/dialogs/OptionsContext.h"

#include <QWidget>

class CHotKeyEdit;
class IPrompter;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
struct COptionsValues;

// The pages of the Options dialog. Each shows its settings from the values it is built with
// and, on OK, checks what was typed and writes its settings back (Store answers false, with
// the user told and the focus on the box at fault, when a value is refused).
class COptionsPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual bool Store(COptionsValues& values, IPrompter& prompter) = 0;
};

// General: window behaviour, the info bar and the three sub-dialogs (which work on the
// dialog's copy of the values directly).
class COptionsGeneralPage : public COptionsPage {
    Q_OBJECT
public:
    COptionsGeneralPage(COptionsValues& values, const COptionsDialogContext& context,
                        QWidget* parent = nullptr);
    bool Store(COptionsValues& values, IPrompter& prompter) override;

private:
    COptionsValues& m_values;
    const COptionsDialogContext& m_context;
    QCheckBox* m_minOnOpen;
    QCheckBox* m_minOnSwitch;
    QCheckBox* m_minOnClose;
    QCheckBox* m_alwaysOnTop;
    QCheckBox* m_trayIcon;
    QCheckBox* m_hideOnMin;
    QCheckBox* m_watchDoc;
    QLineEdit* m_infoBar;
};

// Bookmark & folder: the bookmark list, the password typer's fallbacks and the folder tree.
class COptionsBookmarkPage : public COptionsPage {
    Q_OBJECT
public:
    explicit COptionsBookmarkPage(const COptionsValues& values, QWidget* parent = nullptr);
    bool Store(COptionsValues& values, IPrompter& prompter) override;

private:
    QCheckBox* m_gridLines;
    QCheckBox* m_infoTip;
    QLineEdit* m_infoTipDur;
    QCheckBox* m_oneClick;
    QCheckBox* m_clkRename;
    QCheckBox* m_editOnDrop;
    QCheckBox* m_siteIconsFromWeb;
    QComboBox* m_bookmarkZoom;
    QCheckBox* m_pwdFallbackDomain;
    QCheckBox* m_pwdFallbackSelected;
    QLineEdit* m_clipboardClearSecs;
    QCheckBox* m_autoSort;
    QCheckBox* m_singleExpand;
    QCheckBox* m_emptyTrash;
    QComboBox* m_folderZoom;
};

// Search: the find bar's behaviour and clearing the search history.
class COptionsSearchPage : public COptionsPage {
    Q_OBJECT
public:
    COptionsSearchPage(const COptionsValues& values, const COptionsDialogContext& context,
                       QWidget* parent = nullptr);
    bool Store(COptionsValues& values, IPrompter& prompter) override;

private:
    QComboBox* m_autoFind;
    QCheckBox* m_listInteract;
    QCheckBox* m_focus;
    QCheckBox* m_beep;
    QCheckBox* m_history;
    QCheckBox* m_clickLocate;
    QPushButton* m_clearHistory;
};

// Hotkey: the six system-wide hotkeys; the three that type log-on details refuse Alt.
class COptionsHotkeyPage : public COptionsPage {
    Q_OBJECT
public:
    explicit COptionsHotkeyPage(const COptionsValues& values, QWidget* parent = nullptr);
    bool Store(COptionsValues& values, IPrompter& prompter) override;

    // The control of a hotkey id (1 to 6).
    CHotKeyEdit* Control(int hotkeyId) const;
    // Puts a group below the hotkeys.
    void AddBelow(QWidget* group);

private:
    CHotKeyEdit* m_edits[7] = {};
};

// Startup: what happens at log-in, at start and at exit; in portable mode the desktop
// session entries are cleared and disabled.
class COptionsStartupPage : public COptionsPage {
    Q_OBJECT
public:
    COptionsStartupPage(const COptionsValues& values, bool portable, QWidget* parent = nullptr);
    bool Store(COptionsValues& values, IPrompter& prompter) override;

private:
    QCheckBox* m_withSession;
    QCheckBox* m_withBrowser;
    QCheckBox* m_exitWithBrowser;
    QCheckBox* m_exitOnIdle;
    QCheckBox* m_splash;
    QCheckBox* m_startMin;
    QCheckBox* m_reselect;
    QCheckBox* m_balloon;
};
