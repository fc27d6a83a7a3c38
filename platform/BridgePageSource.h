#pragma once

#include "browsers/BrowserPageSource.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

// The pages of the browsers whose add-on is connected: every host behind a connected add-on
// (tesselbridge) listens on a "TesselBridge.<pid>" socket of the instance folder and asks its
// add-on for the tabs (see InstanceChannel.h). Every host is asked at once over its own
// connection and the answers are gathered until one deadline for the whole query, so a query
// takes as long as the slowest host or the deadline, whichever comes first, however many hosts
// there are; a browser that has not answered by then adds nothing.
class CBridgePageSource final : public IBrowserPageSource {
public:
    // folder: the checked instance folder (InstanceChannel::Folder()); empty finds nothing.
    // timeoutMs: the deadline of one whole query.
    explicit CBridgePageSource(QString folder, int timeoutMs = 2000);

    // These block the calling thread until every host has answered or the deadline passed.
    std::vector<SBrowserPage> ActivePages() override;
    std::vector<SBrowserPage> AllPages() override;
    // Both lists, every host asked for both at once.
    DetachedQuery Detached() const override;

    // What the hosts listening in folder answer before timeoutMs passed (or cancel was set):
    // the lists asked for (active and/or all), each with the focused pages of every answer
    // first, then the others, hosts in the order they started. Blocks the calling thread.
    static SBrowserPageLists Ask(const QString& folder, bool active, bool all, int timeoutMs,
                                 const std::atomic<bool>* cancel = nullptr);

    // The pages of one answer, the focused page first, then the others in their order. Pages
    // without a URL are left out; an answer that is not the expected JSON gives none.
    static std::vector<SBrowserPage> ParsePageList(const QByteArray& json);

private:
    QString m_folder;
    int m_timeoutMs;
};
