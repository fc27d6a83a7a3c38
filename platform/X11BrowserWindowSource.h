#pragma once

#include "browsers/BrowserWindowSource.h"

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
