#pragma once

#include "browsers/BrowserPageSource.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The pages of the browsers whose add-on is connected: every host behind a connected add-on
// (tesselbridge) listens on a "TesselBridge.<pid>" socket of the instance folder and asks its
// add-on for the tabs (see InstanceChannel.h). Calls block until every host has answered or its
// time-out passed; a browser that does not answer in time adds nothing.
class CBridgePageSource final : public IBrowserPageSource {
public:
    // folder: the checked instance folder (InstanceChannel::Folder()); empty finds nothing.
    explicit CBridgePageSource(QString folder, int timeoutMs = 2000);

    std::vector<SBrowserPage> ActivePages() override;
    std::vector<SBrowserPage> AllPages() override;

    // The pages of one answer, the focused page first, then the others in their order. Pages
    // without a URL are left out; an answer that is not the expected JSON gives none.
    static std::vector<SBrowserPage> ParsePageList(const QByteArray& json);

private:
    std::vector<SBrowserPage> Query(quint32 scope);

    QString m_folder;
    int m_timeoutMs;
};
