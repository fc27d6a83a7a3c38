#pragma once

// A browser profile with our add-on, as IBrowserBookmarkLink sees it: a bookmark tree with
// numbered ids that answers tree requests in parts, applies operations as the add-on does, and
// reports the user's own edits (Create, Rename, Move, Remove) as events after 50 ms, never the
// operations it applied.

#include "sync/BrowserLink.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTimer>

#include <vector>

class CFakeBrowser final : public IBrowserBookmarkLink {
public:
    struct Node {
        QString id, parentId, title, url;
        bool folder = false;
        QStringList children;
    };

    CFakeBrowser(QString profile = QStringLiteral("profile-1"),
                 QString browser = QStringLiteral("Chromium"));

    // IBrowserBookmarkLink
    void SetHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    std::vector<SBrowserProfile> Profiles() const override;
    qint64 Send(const QString& profile, QJsonObject request) override;

    // The browser starts or ends (its add-on connects or goes).
    void SetConnected(bool connected);
    bool Connected() const { return m_connected; }

    // The user's edits, reported as events.
    QString Create(const QString& parentId, const QString& title, const QString& url = {},
                   int index = -1);
    void Rename(const QString& id, const QString& title);
    void SetUrl(const QString& id, const QString& url);
    void Move(const QString& id, const QString& parentId, int index = -1);
    void Remove(const QString& id);

    // "title" for a bookmark, "title/" for a folder with its children in brackets.
    QString Describe(const QString& id) const;
    QString FindByTitle(const QString& title) const;
    const QMap<QString, Node>& Nodes() const { return m_nodes; }

    // Requests seen, in order (their "request" and size of "ops").
    QStringList requests;
    int partLimit = 3; // nodes per tree part, so that trees come in several parts

private:
    void Insert(const QString& id, int index);
    void RemoveTree(const QString& id);
    void Report(QJsonObject event);
    void Deliver(QJsonObject message);
    QJsonObject ApplyOps(const QJsonArray& ops);

    QString m_profile;
    QString m_browser;
    Handlers m_handlers;
    bool m_connected = false;
    int m_nextId = 100;
    QMap<QString, Node> m_nodes;
    QJsonArray m_pending;
    QTimer m_flush;
};
