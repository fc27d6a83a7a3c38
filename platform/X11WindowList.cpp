#include "platform/X11WindowList.h"

#include <xcb/xcb.h>

#include <cstring>

namespace {

constexpr std::uint32_t kIconicState = 3; // WM_STATE value of a minimized window
// How far the search for a focused window's client goes.
constexpr int kMaxAncestors = 64;
constexpr int kMaxFrameDepth = 3;

XcbReply<xcb_get_property_reply_t> Property(const CX11Connection& x, xcb_window_t w,
                                            xcb_atom_t prop, xcb_atom_t type,
                                            std::uint32_t maxLong) {
    return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        x.Get(), xcb_get_property(x.Get(), 0, w, prop, type, 0, maxLong), nullptr));
}

std::string Text(const XcbReply<xcb_get_property_reply_t>& r) {
    if (!r || r->format != 8)
        return std::string();
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

} // namespace

CX11WindowList::CX11WindowList(const char* displayName) : m_x(displayName) {}

CX11WindowList::~CX11WindowList() = default;

int CX11WindowList::FileDescriptor() const {
    return m_x.Connected() ? xcb_get_file_descriptor(m_x.Get()) : -1;
}

unsigned int CX11WindowList::Atom(const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_x.Get(),
        xcb_intern_atom(m_x.Get(), 1, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<unsigned int>(XCB_ATOM_NONE);
}

std::optional<std::vector<X11TopWindow>> CX11WindowList::VisibleTopLevelWindows() {
    if (m_x.Broken())
        return std::nullopt;

    auto property = [&](xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, std::uint32_t maxLong) {
        return Property(m_x, w, prop, type, maxLong);
    };

    LoadNameAtoms();
    const xcb_atom_t stacking = Atom("_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t wmState = Atom("WM_STATE");

    std::vector<xcb_window_t> candidates;
    bool managed = false;
    if (stacking != XCB_ATOM_NONE) {
        auto list = property(m_x.Root(), stacking, XCB_ATOM_WINDOW, 65536);
        if (list && list->format == 32 && list->type == XCB_ATOM_WINDOW) {
            auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(list.get()));
            const int n = xcb_get_property_value_length(list.get()) / 4;
            candidates.assign(ids, ids + n);
            managed = true;
        }
    }
    if (!managed) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_x.Get(), xcb_query_tree(m_x.Get(), m_x.Root()), nullptr));
        if (!tree)
            return std::nullopt;
        xcb_window_t* ids = xcb_query_tree_children(tree.get());
        candidates.assign(ids, ids + xcb_query_tree_children_length(tree.get()));
    }

    std::vector<X11TopWindow> out;
    for (xcb_window_t w : candidates) {
        XcbReply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(
            m_x.Get(), xcb_get_window_attributes(m_x.Get(), w), nullptr));
        if (!attrs || attrs->override_redirect)
            continue;
        bool visible = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        if (!visible && managed && wmState != XCB_ATOM_NONE) {
            auto state = property(w, wmState, wmState, 2);
            if (state && state->format == 32 && xcb_get_property_value_length(state.get()) >= 4)
                visible = *static_cast<std::uint32_t*>(xcb_get_property_value(state.get())) ==
                          kIconicState;
        }
        if (!visible)
            continue;
        out.push_back(Describe(w));
    }
    if (m_x.Broken())
        return std::nullopt;
    return out;
}

void CX11WindowList::LoadNameAtoms() {
    // Asked again each time: a long-lived list may have asked before any client made them.
    m_netName = Atom("_NET_WM_NAME");
    m_utf8 = Atom("UTF8_STRING");
}

X11TopWindow CX11WindowList::Describe(std::uint32_t w) {
    X11TopWindow window;
    window.id = w;
    const std::string wmClass = Text(Property(m_x, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256));
    const std::size_t nul = wmClass.find('\0');
    window.instanceName = wmClass.substr(0, nul);
    if (nul != std::string::npos) {
        const std::string rest = wmClass.substr(nul + 1);
        window.className = rest.substr(0, rest.find('\0'));
    }
    window.title = Text(Property(m_x, w, m_netName, m_utf8, 1024));
    if (window.title.empty())
        window.title = Text(Property(m_x, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 1024));
    return window;
}

bool CX11WindowList::HasClass(std::uint32_t w) {
    const auto reply = Property(m_x, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0);
    return reply && reply->type == XCB_ATOM_STRING;
}

std::uint32_t CX11WindowList::ClientOf(std::uint32_t focus) {
    // Up from a child window (a toolkit's inner window) to the top-level client.
    xcb_window_t top = focus;
    for (int i = 0; i < kMaxAncestors && top != XCB_NONE; ++i) {
        if (HasClass(top))
            return top;
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_x.Get(), xcb_query_tree(m_x.Get(), top), nullptr));
        if (!tree || tree->parent == m_x.Root() || tree->parent == XCB_NONE)
            break;
        top = tree->parent;
    }
    // A window manager's frame (a child of the root) holds the client a few levels down.
    std::vector<xcb_window_t> level{top};
    for (int depth = 0; depth < kMaxFrameDepth && !level.empty(); ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t w : level) {
            XcbReply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_x.Get(), xcb_query_tree(m_x.Get(), w), nullptr));
            if (!tree)
                continue;
            const xcb_window_t* ids = xcb_query_tree_children(tree.get());
            for (int k = 0; k < xcb_query_tree_children_length(tree.get()); ++k) {
                if (HasClass(ids[k]))
                    return ids[k];
                next.push_back(ids[k]);
            }
        }
        level = std::move(next);
    }
    return top;
}

std::optional<X11Focus> CX11WindowList::KeyboardFocus() {
    if (m_x.Broken())
        return std::nullopt;
    LoadNameAtoms();
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_x.Get(), xcb_get_input_focus(m_x.Get()), nullptr));
    if (!reply)
        return std::nullopt;
    X11Focus focus;
    xcb_window_t window = reply->focus;
    if (window == XCB_INPUT_FOCUS_POINTER_ROOT || window == m_x.Root()) {
        // The keys go to the window under the pointer.
        XcbReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(m_x.Get(), xcb_query_pointer(m_x.Get(), m_x.Root()), nullptr));
        if (!pointer)
            return std::nullopt;
        window = pointer->child;
    }
    if (window != XCB_NONE) {
        focus.any = true;
        focus.window = Describe(ClientOf(window));
    }
    if (m_x.Broken())
        return std::nullopt;
    return focus;
}
