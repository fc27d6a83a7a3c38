#pragma once

#include "store/merge/MergeTree.h"
#include "sync/BrowserLink.h"
#include "sync/BrowserMirror.h"
#include "sync/SyncPairs.h"
#include "sync/SyncTrees.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <boost/signals2/connection.hpp>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CBookmarkDocument;
class CFolder;

namespace BrowserSync {

// What a pair is doing.
enum class PairState {
    Waiting,      // "waiting for the browser": its profile's add-on is not connected
    Reading,      // the browser folder is being read
    Applying,     // changes are on their way to the browser
    Live,         // "live": both sides are followed
    NotAvailable, // the Tessel folder or the browser folder is missing, or not signed in
};

// What a first synchronization would do: entries added, changed, removed and moved on each side.
struct SPreview {
    SSideChanges Tessel;
    SSideChanges Browser;
    int Conflicts = 0;
};

// Keeps every pair's two folders the same: reads the browser folder when its add-on connects,
// merges three-way against the pair's last synced state (the first time as the pair's mode
// says, after the backups), applies the result to both sides, and then follows both: the
// add-on's events and the store's notices of the paired folder each lead to the same merge
// 100 ms later. Changes made to one side because of the other are not taken for the user's: the
// Tessel side is changed while its notices are ignored, and what reaches the browser is already
// in the mirror when its events (which the add-on holds back anyway) could come.
class CBrowserSyncer {
public:
    struct Services {
        // Whether the document may be synchronized now (open, and signed in when protected).
        std::function<bool()> canSync;
        // Both sides backed up before a first synchronization; false stops it.
        std::function<bool(const SPair&, const CBrowserMirror&)> backup;
        // A pair's state, last synchronization or conflicts changed.
        std::function<void()> changed;
        // The Tessel document was changed by a synchronization.
        std::function<void()> documentChanged;
    };

    CBrowserSyncer(CBookmarkDocument& doc, IBrowserBookmarkLink& link, QString pairsFile,
                   Services services);
    ~CBrowserSyncer();
    CBrowserSyncer(const CBrowserSyncer&) = delete;
    CBrowserSyncer& operator=(const CBrowserSyncer&) = delete;

    const QList<SPair>& Pairs() const { return m_pairs; }
    PairState StateOf(const QString& pairId) const;
    std::vector<SBrowserProfile> Profiles() const { return m_link.Profiles(); }

    // Adds a pair (a fresh id is given when it has none) and saves; its first synchronization
    // runs as soon as its browser folder is read.
    QString AddPair(SPair pair);
    // Ends a pair: both folders stay as they are.
    void EndPair(const QString& pairId);
    // The user saw the conflicts of the pair.
    void ClearConflicts(const QString& pairId);

    // Reads a browser folder (the whole tree for an empty folder) for choosing and previewing;
    // done gets the mirror, or null when the profile is gone or the read failed.
    void ReadBrowserFolder(const QString& profile, const QString& folder,
                           std::function<void(const CBrowserMirror*)> done);
    // What the first synchronization of the pair would do with this browser folder.
    SPreview Preview(const SPair& pair, const CBrowserMirror& mirror) const;

    // The document was opened, reloaded or signed in: every pair catches up.
    void CatchUp();

    // The folder with this identity in the document, or null.
    static CFolder* FindFolder(const CBookmarkDocument& doc, quint64 uid);

private:
    struct Runtime;
    struct Request {
        QString pairId; // empty: a read for ReadBrowserFolder
        std::function<void(const CBrowserMirror*)> done;
        std::shared_ptr<CBrowserMirror> mirror;
        QJsonArray ops;
        QList<quint64> created;
    };

    SPair* Find(const QString& pairId);
    Runtime& RuntimeOf(const QString& pairId);
    void OnProfile(const SBrowserProfile& profile, bool connected);
    void OnMessage(const QString& profile, const QJsonObject& message);
    void OnTree(Request& request, const QJsonObject& message);
    void OnApplied(Request& request, const QJsonObject& message);
    void OnEvents(const QString& profile, const QJsonArray& events);
    void Read(SPair& pair);
    void Schedule(const QString& pairId);
    void Reconcile(const QString& pairId);
    void SendOps(SPair& pair);
    void Finish(SPair& pair);
    void Hook();
    void TesselChanged(CFolder* folder);
    void Save();
    void Changed();

    CBookmarkDocument& m_doc;
    IBrowserBookmarkLink& m_link;
    QString m_file;
    Services m_services;
    QList<SPair> m_pairs;
    std::map<QString, std::unique_ptr<Runtime>> m_runtime;
    std::map<qint64, Request> m_requests;
    std::vector<boost::signals2::scoped_connection> m_hooks;
    boost::signals2::scoped_connection m_reloaded;
    QObject m_context;
    bool m_applying = false;
};

} // namespace BrowserSync
