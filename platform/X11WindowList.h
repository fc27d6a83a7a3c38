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

// What has the keyboard focus of an X display.
struct X11Focus {
    bool any = false; // some window has it
    X11TopWindow window;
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

    // The top-level window that has the keyboard focus: the focus window, or the window under
    // the pointer when the focus follows it, taken up to the client window that carries WM_CLASS
    // (or down into a window manager's frame to it). Nothing when the connection broke.
    std::optional<X11Focus> KeyboardFocus();

    // The connection's file descriptor, for waiting on it (-1 when not connected).
    int FileDescriptor() const;

private:
    unsigned int Atom(const char* name);
    void LoadNameAtoms();
    // The window's WM_CLASS parts and title.
    X11TopWindow Describe(std::uint32_t window);
    bool HasClass(std::uint32_t window);
    // The client window of a focused window (see KeyboardFocus).
    std::uint32_t ClientOf(std::uint32_t window);

    CX11Connection m_x;
    // The title's atoms (LoadNameAtoms); None when the server has none yet.
    unsigned int m_netName = 0;
    unsigned int m_utf8 = 0;
};
