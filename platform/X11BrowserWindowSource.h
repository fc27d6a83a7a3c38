#pragma once

#include "browsers/BrowserWindowSource.h"
#include "browsers/KeyboardFocus.h"

#include <QByteArray>

// The browser window finder's view of an X display: the top-level windows in stacking order
// (the window manager's _NET_CLIENT_LIST_STACKING, else the root window's children), their
// titles (_NET_WM_NAME, else WM_NAME) and WM_CLASS. Each call connects for the moment it needs.
class CX11BrowserWindowSource final : public IBrowserWindowSource {
public:
    // The display named by $DISPLAY (or the given name).
    explicit CX11BrowserWindowSource(QByteArray displayName = {});

    std::vector<SBrowserWindowInfo> VisibleTopLevelWindows() override;

private:
    QByteArray m_display;
};

// The window of an X display that the password typer's keys (XTest, see CX11KeySink) reach: the
// input focus, or the window under the pointer when the focus follows the pointer, as its
// top-level client window with its title and WM_CLASS. Unknown without a display (or when the
// connection breaks). Each call connects for the moment it needs.
class CX11KeyboardFocus final : public IKeyboardFocusSource {
public:
    // The display named by $DISPLAY (or the given name).
    explicit CX11KeyboardFocus(QByteArray displayName = {});

    SKeyboardFocus KeyboardFocus() override;

private:
    QByteArray m_display;
};
