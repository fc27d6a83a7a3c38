#include "platform/X11BrowserWindowSource.h"

#include "platform/X11WindowList.h"

CX11BrowserWindowSource::CX11BrowserWindowSource(QByteArray displayName)
    : m_display(std::move(displayName)) {}

std::vector<SBrowserWindowInfo> CX11BrowserWindowSource::VisibleTopLevelWindows() {
    std::vector<SBrowserWindowInfo> out;
    CX11WindowList list(m_display.isEmpty() ? nullptr : m_display.constData());
    if (!list.Connected())
        return out;
    const auto windows = list.VisibleTopLevelWindows();
    if (!windows)
        return out;
    out.reserve(windows->size());
    for (const X11TopWindow& w : *windows) {
        SBrowserWindowInfo info;
        info.Id = w.id;
        info.Title = QString::fromUtf8(w.title.data(), qsizetype(w.title.size()));
        info.ClassName = QString::fromLatin1(w.className.data(), qsizetype(w.className.size()));
        info.InstanceName =
            QString::fromLatin1(w.instanceName.data(), qsizetype(w.instanceName.size()));
        out.push_back(std::move(info));
    }
    return out;
}
