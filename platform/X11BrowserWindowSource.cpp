/*
 * Answers window and focus queries against an X display by opening a CX11WindowList for each call
 * and turning its records into the browser finder's window info. A failed connection or query
 * gives an empty list or a default-constructed focus.
 */
#include "platform/X11BrowserWindowSource.h"

#include "platform/X11WindowList.h"

namespace {

// Titles are decoded as UTF-8, and the WM_CLASS class and instance names as Latin-1.
SBrowserWindowInfo Info(const X11TopWindow& w) {
    SBrowserWindowInfo info;
    info.Id = w.id;
    info.Title = QString::fromUtf8(w.title.data(), qsizetype(w.title.size()));
    info.ClassName = QString::fromLatin1(w.className.data(), qsizetype(w.className.size()));
    info.InstanceName =
        QString::fromLatin1(w.instanceName.data(), qsizetype(w.instanceName.size()));
    return info;
}

} // namespace

CX11BrowserWindowSource::CX11BrowserWindowSource(QByteArray displayName)
    : m_display(std::move(displayName)) {}

std::vector<SBrowserWindowInfo> CX11BrowserWindowSource::VisibleTopLevelWindows() {
    std::vector<SBrowserWindowInfo> out;
    // An empty name becomes nullptr, which selects the $DISPLAY default the header describes.
    CX11WindowList list(m_display.isEmpty() ? nullptr : m_display.constData());
    if (!list.Connected())
        return out;
    const auto windows = list.VisibleTopLevelWindows();
    if (!windows)
        return out;
    out.reserve(windows->size());
    for (const X11TopWindow& w : *windows)
        out.push_back(Info(w));
    return out;
}

CX11KeyboardFocus::CX11KeyboardFocus(QByteArray displayName) : m_display(std::move(displayName)) {}

SKeyboardFocus CX11KeyboardFocus::KeyboardFocus() {
    SKeyboardFocus focus;
    CX11WindowList list(m_display.isEmpty() ? nullptr : m_display.constData());
    if (!list.Connected())
        return focus;
    const std::optional<X11Focus> x = list.KeyboardFocus();
    if (!x)
        return focus;
    // A successful query with no focused window gives NoWindow, which differs from the default
    // focus returned on failure.
    if (!x->any) {
        focus.State = SKeyboardFocus::Answer::NoWindow;
        return focus;
    }
    focus.State = SKeyboardFocus::Answer::Window;
    focus.Window = Info(x->window);
    return focus;
}
