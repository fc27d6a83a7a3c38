#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <vector>

// The road to the bookmarks of the browsers whose add-on is connected: each running add-on names
// its browser and a profile id of its own (kept in the browser profile), answers requests for its
// bookmark tree and applies changes, and reports the bookmarks API's events as they happen. The
// messages are the add-on's JSON (see addon/README.md, "Protocol"); tesselbox reaches them through
// tesselbridge's live channel (platform/BridgeBookmarkLink), tests through a fake.
struct SBrowserProfile {
    QString Profile; // the add-on's id of the browser profile
    QString Browser; // "Chromium", "Firefox"...
    bool operator==(const SBrowserProfile&) const = default;
};

class IBrowserBookmarkLink {
public:
    struct Handlers {
        // A profile's add-on answered (connected) or its host went away.
        std::function<void(const SBrowserProfile&, bool connected)> profile;
        // One message of the add-on: an answer ("bookmarks-tree", "bookmarks-applied",
        // "bookmarks-error") or its events ("bookmarks-changed").
        std::function<void(const QString& profile, const QJsonObject& message)> message;
    };

    virtual ~IBrowserBookmarkLink() = default;
    virtual void SetHandlers(Handlers handlers) = 0;
    // The profiles connected now.
    virtual std::vector<SBrowserProfile> Profiles() const = 0;
    // Sends a request ({"request": "bookmarks-...", ...}) to the profile's add-on; a fresh "id"
    // is set and returned, 0 when the profile is not connected or the request is too large.
    virtual qint64 Send(const QString& profile, QJsonObject request) = 0;
};
