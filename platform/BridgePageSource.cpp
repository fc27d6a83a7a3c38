#include "platform/BridgePageSource.h"

#include "platform/InstanceChannel.h"
#include "platform/InstanceClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace InstanceChannel;

CBridgePageSource::CBridgePageSource(QString folder, int timeoutMs)
    : m_folder(std::move(folder)), m_timeoutMs(timeoutMs) {}

std::vector<SBrowserPage> CBridgePageSource::ActivePages() {
    return Query(0);
}

std::vector<SBrowserPage> CBridgePageSource::AllPages() {
    return Query(1);
}

std::vector<SBrowserPage> CBridgePageSource::ParsePageList(const QByteArray& json) {
    std::vector<SBrowserPage> pages;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    for (const QJsonValue& value : document.object().value(QStringLiteral("pages")).toArray()) {
        const QJsonObject object = value.toObject();
        SBrowserPage page;
        page.Url = object.value(QStringLiteral("url")).toString();
        page.Title = object.value(QStringLiteral("title")).toString();
        page.WindowTitle = object.value(QStringLiteral("windowTitle")).toString();
        page.Focused = object.value(QStringLiteral("focused")).toBool();
        if (!page.Url.isEmpty())
            pages.push_back(std::move(page));
    }
    std::stable_partition(pages.begin(), pages.end(),
                          [](const SBrowserPage& page) { return page.Focused; });
    return pages;
}

std::vector<SBrowserPage> CBridgePageSource::Query(quint32 scope) {
    std::vector<SBrowserPage> focused;
    std::vector<SBrowserPage> others;
    for (const QString& socket :
         CSocketRunningInstances::LiveSockets(m_folder, IsBridgeSocketName)) {
        const auto reply = CSocketRunningInstances::RequestFrame(socket, MessageType::PageQuery,
                                                                 EncodeU32(scope), m_timeoutMs);
        if (!reply || reply->type != static_cast<quint16>(MessageType::PageList))
            continue;
        for (SBrowserPage& page : ParsePageList(reply->payload))
            (page.Focused ? focused : others).push_back(std::move(page));
    }
    focused.insert(focused.end(), std::make_move_iterator(others.begin()),
                   std::make_move_iterator(others.end()));
    return focused;
}
