#pragma once

#include "platform/X11Connection.h"

#include <optional>
#include <string>
#include <vector>

// The top-level windows of an X display, bottom to top, as a browser watch needs them.
struct X11TopWindow {
    unsigned long id = 0;
    std::string instanceName; // WM_CLASS, first part
    std::string className;    // WM_CLASS, second part
    std::string title;        // _NET_WM_NAME, else WM_NAME
};

class CX11WindowList {
public:
    // Connects to the display named by $DISPLAY (or the given name).
    explicit CX11WindowList(const char* displayName = nullptr);
    ~CX11WindowList();
    CX11WindowList(const CX11WindowList&) = delete;
    CX11WindowList& operator=(const CX11WindowList&) = delete;

    bool Connected() const { return m_x.Connected(); }

    // The windows a user would see as open: with a window manager, its client list in stacking
    // order (minimized windows included: a minimized browser still runs); without one, the
    // mapped children of the root window. Nothing when the display connection broke.
    std::optional<std::vector<X11TopWindow>> VisibleTopLevelWindows();

    // The connection's file descriptor, for waiting on it (-1 when not connected).
    int FileDescriptor() const;

private:
    unsigned int Atom(const char* name);

    CX11Connection m_x;
};
