/*
 * Keeps pairs of a Tessel folder and a browser folder in step, each pair's live state (the mirror
 * of the browser folder, the requests under way, a settle timer) in a Runtime beside its saved
 * record. A connected profile leads to Read, whose tree answer goes through OnTree to Reconcile: a
 * three-way merge of the pair's Base, the Tessel folder and the browser folder, applied to Tessel
 * at once. SendOps then sends the browser its part in batches, OnApplied replays each batch onto
 * the mirror and sends the rest, and Finish stores the result as the new Base. Browser events and
 * Tessel folder signals mark a side changed and Schedule a merge; while a read or apply is under
 * way, events are held and another merge is flagged instead.
 */
#include "sync/BrowserSyncer.h"

#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "store/merge/MergeTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <functional>
#include <utility>

namespace BrowserSync {
namespace {

// The changes of one request to the add-on stay well within what the host takes (1 MiB).
constexpr qsizetype kOpsBudget = 256 * 1024;
// Schedule restarts the single-shot timer, so a burst of changes gives one merge 100 ms after its
// last change.
constexpr int kSettleMs = 100;

qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// Kept in memory only and made on first use by RuntimeOf; EndPair drops it.
struct CBrowserSyncer::Runtime {
    PairState state = PairState::Waiting;
    CBrowserMirror mirror;
    bool haveMirror = false;
    // Request ids, 0 for none: while either is set, Schedule and Reconcile wait.
    qint64 applyRequest = 0;       // the "bookmarks-apply" under way
    qint64 readRequest = 0;        // the "bookmarks-tree" under way
    Merge::CTree target;           // what both sides become once the browser applied it
    bool failed = false;           // an operation failed: read the browser folder again
    QList<QJsonObject> heldEvents; // events that came while changes were under way
    bool again = false;            // another merge is due after the one under way
    QTimer timer;
};

// Profiles already connected are handled as if they had just connected, after the handlers are in
// place.
CBrowserSyncer::CBrowserSyncer(CBookmarkDocument& doc, IBrowserBookmarkLink& link,
                               QString pairsFile, Services services)
    : m_doc(doc), m_link(link), m_file(std::move(pairsFile)), m_services(std::move(services)) {
    m_pairs = LoadPairs(m_file);
    m_link.SetHandlers({[this](const SBrowserProfile& p, bool up) { OnProfile(p, up); },
                        [this](const QString& profile, const QJsonObject& message) {
                            OnMessage(profile, message);
                        }});
    m_reloaded = m_doc.Reloaded.connect([this] { CatchUp(); });
    Hook();
    for (const SBrowserProfile& profile : m_link.Profiles())
        OnProfile(profile, true);
}

// The link no longer calls into a syncer that is gone.
CBrowserSyncer::~CBrowserSyncer() {
    m_link.SetHandlers({});
}

SPair* CBrowserSyncer::Find(const QString& pairId) {
    for (SPair& pair : m_pairs)
        if (pair.Id == pairId)
            return &pair;
    return nullptr;
}

// The timer's call is tied to m_context and looks the pair up again by id, so a pair ended in the
// meantime is ignored.
CBrowserSyncer::Runtime& CBrowserSyncer::RuntimeOf(const QString& pairId) {
    auto& slot = m_runtime[pairId];
    if (!slot) {
        slot = std::make_unique<Runtime>();
        slot->timer.setSingleShot(true);
        slot->timer.setInterval(kSettleMs);
        QObject::connect(&slot->timer, &QTimer::timeout, &m_context,
                         [this, pairId] { Reconcile(pairId); });
    }
    return *slot;
}

// Makes no Runtime, so a pair never seen reads as Waiting.
PairState CBrowserSyncer::StateOf(const QString& pairId) const {
    const auto it = m_runtime.find(pairId);
    return it == m_runtime.end() ? PairState::Waiting : it->second->state;
}

// Depth-first over every root; null when the uid is no longer in the document.
CFolder* CBrowserSyncer::FindFolder(const CBookmarkDocument& doc, quint64 uid) {
    std::function<CFolder*(CFolder*)> find = [&](CFolder* f) {
        if (f->Uid == uid)
            return f;
        for (CFolder* sub : std::as_const(f->Folders))
            if (CFolder* found = find(sub))
                return found;
        return static_cast<CFolder*>(nullptr);
    };
    for (CFolder* root : doc.Roots())
        if (CFolder* found = find(root))
            return found;
    return nullptr;
}

// A new pair always starts over: not started, an empty Base, and only its two folders known as
// one. It is saved before any request goes out, and read at once when its profile is connected.
QString CBrowserSyncer::AddPair(SPair pair) {
    if (pair.Id.isEmpty())
        pair.Id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    pair.Started = false;
    pair.Base = Merge::CTree();
    pair.BrowserIds.clear();
    pair.BrowserIds.insert(pair.TesselFolder, pair.BrowserFolder);
    const QString id = pair.Id;
    m_pairs.append(std::move(pair));
    Save();
    Hook();
    for (const SBrowserProfile& profile : m_link.Profiles())
        if (profile.Profile == m_pairs.last().Profile) {
            if (m_pairs.last().Browser.isEmpty())
                m_pairs.last().Browser = profile.Browser;
            Read(m_pairs.last());
        }
    Changed();
    return id;
}

// Requests under way stay, but their answers will find no pair; "-" also keeps them apart from
// one-off reads, which have an empty pair id.
void CBrowserSyncer::EndPair(const QString& pairId) {
    m_pairs.removeIf([&](const SPair& p) { return p.Id == pairId; });
    m_runtime.erase(pairId);
    for (auto& [id, request] : m_requests)
        if (request.pairId == pairId)
            request.pairId = QStringLiteral("-");
    Save();
    Hook();
    Changed();
}

void CBrowserSyncer::ClearConflicts(const QString& pairId) {
    if (SPair* pair = Find(pairId)) {
        pair->Conflicts = 0;
        Save();
        Changed();
    }
}

// The connections are made anew on the document's current folders, and each pair with a mirror
// merges again.
void CBrowserSyncer::CatchUp() {
    Hook();
    for (SPair& pair : m_pairs)
        if (RuntimeOf(pair.Id).haveMirror)
            Schedule(pair.Id);
}

// A connect reads the browser folder again for every pair of the profile, live or not; a
// disconnect drops the mirror, the request ids and the held events.
void CBrowserSyncer::OnProfile(const SBrowserProfile& profile, bool connected) {
    for (SPair& pair : m_pairs) {
        if (pair.Profile != profile.Profile)
            continue;
        Runtime& rt = RuntimeOf(pair.Id);
        if (connected) {
            if (pair.Browser.isEmpty())
                pair.Browser = profile.Browser;
            Read(pair);
        } else {
            rt.state = PairState::Waiting;
            rt.haveMirror = false;
            rt.applyRequest = rt.readRequest = 0;
            rt.heldEvents.clear();
            rt.timer.stop();
        }
    }
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        // A one-off read is answered with null; its callback is moved out and its entry erased
        // before the call.
        if (!connected && it->second.pairId.isEmpty() && it->second.done) {
            auto done = std::move(it->second.done);
            it = m_requests.erase(it);
            done(nullptr);
            continue;
        }
        ++it;
    }
    Changed();
}

// Send returns 0 when the profile is not connected or the request is too large: the pair waits.
// Until the whole tree is in, haveMirror is false, so events for the pair are ignored.
void CBrowserSyncer::Read(SPair& pair) {
    Runtime& rt = RuntimeOf(pair.Id);
    const qint64 id =
        m_link.Send(pair.Profile, {{QStringLiteral("request"), QStringLiteral("bookmarks-tree")},
                                   {QStringLiteral("folder"), pair.BrowserFolder}});
    if (!id) {
        rt.state = PairState::Waiting;
        return;
    }
    rt.state = PairState::Reading;
    rt.readRequest = id;
    rt.haveMirror = false;
    Request request;
    request.pairId = pair.Id;
    request.mirror = std::make_shared<CBrowserMirror>();
    request.mirror->Reset(pair.BrowserFolder);
    m_requests[id] = std::move(request);
}

// The callback gets the mirror once the tree is complete, or null on failure; the mirror lives in
// the request, which is erased right after the call, so the pointer holds only during it.
void CBrowserSyncer::ReadBrowserFolder(const QString& profile, const QString& folder,
                                       std::function<void(const CBrowserMirror*)> done) {
    const qint64 id =
        m_link.Send(profile, {{QStringLiteral("request"), QStringLiteral("bookmarks-tree")},
                              {QStringLiteral("folder"), folder}});
    if (!id) {
        done(nullptr);
        return;
    }
    Request request;
    request.done = std::move(done);
    request.mirror = std::make_shared<CBrowserMirror>();
    request.mirror->Reset(folder);
    m_requests[id] = std::move(request);
}

void CBrowserSyncer::OnMessage(const QString& profile, const QJsonObject& message) {
    const QString command = message.value(u"command").toString();
    if (command == u"bookmarks-changed") {
        OnEvents(profile, message.value(u"events").toArray());
        return;
    }
    // Only answers carry an id; one no longer listed is dropped.
    const qint64 id = qint64(message.value(u"id").toDouble());
    const auto it = m_requests.find(id);
    if (it == m_requests.end())
        return;
    if (command == u"bookmarks-tree") {
        OnTree(it->second, message);
        // Erased by key rather than through the iterator, as the callback may have added another
        // request; a tree comes in parts, so its entry stays until the last.
        if (message.value(u"done").toBool())
            m_requests.erase(id);
    } else if (command == u"bookmarks-applied") {
        // Moved out and erased first, since OnApplied may send the next batch and add its own
        // request.
        Request request = std::move(it->second);
        m_requests.erase(it);
        OnApplied(request, message);
    } else if (command == u"bookmarks-error") {
        Request request = std::move(it->second);
        m_requests.erase(it);
        if (request.done) {
            request.done(nullptr);
        } else if (SPair* pair = Find(request.pairId)) {
            Runtime& rt = RuntimeOf(pair->Id);
            // The pair stops until its profile connects again.
            rt.state = PairState::NotAvailable;
            rt.applyRequest = rt.readRequest = 0;
            Changed();
        }
    }
}

void CBrowserSyncer::OnTree(Request& request, const QJsonObject& message) {
    // Each part of the answer adds to the request's mirror; nothing is used before "done".
    request.mirror->AddNodes(message.value(u"nodes").toArray());
    if (!message.value(u"done").toBool())
        return;
    if (request.done) {
        auto done = std::move(request.done);
        done(request.mirror.get());
        return;
    }
    SPair* pair = Find(request.pairId);
    if (!pair)
        return;
    Runtime& rt = RuntimeOf(pair->Id);
    rt.mirror = std::move(*request.mirror);
    // An empty tree means the browser folder was not found.
    rt.haveMirror = !rt.mirror.IsEmpty();
    rt.readRequest = 0;
    rt.heldEvents.clear(); // the tree read after them has them
    if (!rt.haveMirror) {
        rt.state = PairState::NotAvailable;
        Changed();
        return;
    }
    // Merges at once, without the settle time.
    Reconcile(pair->Id);
}

void CBrowserSyncer::OnEvents(const QString& profile, const QJsonArray& events) {
    for (SPair& pair : m_pairs) {
        if (pair.Profile != profile)
            continue;
        // Pairs without a complete mirror ignore events: the tree read under way includes them.
        Runtime& rt = RuntimeOf(pair.Id);
        if (!rt.haveMirror)
            continue;
        // Events held while an apply is under way are handed back here by Finish.
        if (rt.applyRequest) {
            for (const QJsonValue& e : events)
                rt.heldEvents.append(e.toObject());
            continue;
        }
        bool touched = false;
        bool trusted = true;
        for (const QJsonValue& e : events) {
            const QJsonObject event = e.toObject();
            const QString id = event.value(u"id").toString();
            // Decided before Apply, which may drop the node from the mirror.
            const bool mine = rt.mirror.Find(id) ||
                              rt.mirror.Find(event.value(u"parentId").toString()) ||
                              rt.mirror.Find(event.value(u"oldParentId").toString());
            touched = touched || mine;
            // Apply runs for every event, even after one is not trusted.
            trusted = rt.mirror.Apply(event) && trusted;
        }
        if (!trusted) {
            Read(pair);
            continue;
        }
        if (touched) {
            // Feeds the merge policy: the side that changed last wins.
            pair.BrowserChangedAt = NowMs();
            Schedule(pair.Id);
        }
    }
}

void CBrowserSyncer::Schedule(const QString& pairId) {
    Runtime& rt = RuntimeOf(pairId);
    // Finish or Reconcile looks at again and schedules once the request is answered.
    if (rt.applyRequest || rt.readRequest) {
        rt.again = true;
        return;
    }
    rt.timer.start();
}

namespace {

// The levels of folders in the tree below its top (1: the folder of the pair alone).
int TreeDepth(const Merge::CTree& tree) {
    // The top is level 0 and its child folders level 1; a pair folder holding a folder holding a
    // folder gives 3.
    int deepest = 0;
    std::vector<std::pair<int, int>> pending{{tree.Top(), 0}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (int child : tree.At(node).Children)
            if (tree.At(child).Folder)
                pending.emplace_back(child, level + 1);
    }
    return deepest;
}

} // namespace

void CBrowserSyncer::Reconcile(const QString& pairId) {
    SPair* pair = Find(pairId);
    if (!pair)
        return;
    Runtime& rt = RuntimeOf(pairId);
    // Cleared first: the merge that follows covers what was due.
    rt.again = false;
    if (!rt.haveMirror || rt.applyRequest || rt.readRequest)
        return;
    CFolder* folder = FindFolder(m_doc, pair->TesselFolder);
    if (!folder || (m_services.canSync && !m_services.canSync())) {
        rt.state = PairState::NotAvailable;
        Changed();
        return;
    }
    QHash<QString, quint64> fresh;
    Merge::CTree theirs = BrowserTree(rt.mirror, pair->TesselFolder, pair->BrowserIds, fresh);
    // Folders nested deeper than any way into a document accepts are not taken in (a file could
    // not hold them); the pair waits until the browser folder is within the limit.
    if (const int levels = FolderDepth::LevelOf(*folder) - 1 + TreeDepth(theirs);
        levels > FolderDepth::MaxIn) {
        qWarning("Browser sync: the browser folder %s nests folders %d levels deep below the top; "
                 "Tessel takes at most %d. Nothing is synchronized until it is within the limit.",
                 qUtf8Printable(pair->BrowserPath), levels, FolderDepth::MaxIn);
        rt.state = PairState::NotAvailable;
        Changed();
        return;
    }
    const Merge::CTree ours = TesselTree(*folder, pair->Base);
    // The two folders' own names are each side's: the pair does not rename either.
    if (theirs.Size() > 1 && ours.Size() > 1)
        theirs.At(1).Values = ours.At(1).Values;
    Merge::CPolicy policy;
    // On equal times Tessel's side wins.
    policy.TheirsNewer = pair->BrowserChangedAt > pair->TesselChangedAt;
    policy.ConflictsFolder = QStringLiteral("Sync conflicts");
    policy.OursLabel = QStringLiteral("Tessel");
    policy.TheirsLabel = pair->Browser.isEmpty() ? QStringLiteral("the browser") : pair->Browser;
    Merge::CTree merged;
    int conflicts = 0;
    if (!pair->Started) {
        // On the first sync the entries are matched by place, the browser folder is backed up (a
        // failed backup stops the pair), and the pair's mode chooses the result.
        MatchByPlace(ours, theirs, fresh, pair->BrowserIds);
        if (m_services.backup && !m_services.backup(*pair, rt.mirror)) {
            rt.state = PairState::NotAvailable;
            Changed();
            return;
        }
        switch (pair->Mode) {
        case FirstSync::BrowserToTessel:
            merged = theirs;
            break;
        case FirstSync::TesselToBrowser:
            merged = ours;
            break;
        case FirstSync::MergeBoth: {
            Merge::CResult result =
                Merge::ThreeWay(Common(ours, theirs), ours, theirs, Schema(), policy);
            merged = std::move(result.Merged);
            conflicts = result.Conflicts;
            break;
        }
        }
    } else {
        Merge::CResult result = Merge::ThreeWay(pair->Base, ours, theirs, Schema(), policy);
        merged = std::move(result.Merged);
        conflicts = result.Conflicts;
    }
    // Browser entries new to Tessel keep the id they were given.
    QSet<quint64> mergedIds;
    // Node 0 is the top, which has no id of its own.
    for (int i = 1; i < merged.Size(); ++i)
        mergedIds.insert(merged.At(i).Id);
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        if (mergedIds.contains(it.value()))
            pair->BrowserIds.insert(it.value(), it.key());
    // Pairings whose entry left the merge are dropped, except the one of the pair's own folders.
    for (auto it = pair->BrowserIds.begin(); it != pair->BrowserIds.end();)
        it = mergedIds.contains(it.key()) || it.key() == pair->TesselFolder
                 ? std::next(it)
                 : pair->BrowserIds.erase(it);

    // TesselChanged ignores the folder signals this apply raises.
    m_applying = true;
    const int changed = ApplyToTessel(merged, *folder, &m_doc.Trash());
    m_applying = false;
    if (changed) {
        // Removed entries go to the Trash, so it is marked too; Hook follows because the apply may
        // have added folders.
        m_doc.MarkChanged(folder);
        m_doc.MarkChanged(&m_doc.Trash());
        Hook();
        // What this browser brought is a change of the Tessel folder for every other browser
        // paired with it (the notices of the change were ignored while it was applied).
        for (SPair& other : m_pairs) {
            if (other.Id == pair->Id)
                continue;
            CFolder* shared = FindFolder(m_doc, other.TesselFolder);
            // Pairs whose folder lies within this one, or holds it.
            if (!shared || (!shared->IsWithin(folder) && !folder->IsWithin(shared)))
                continue;
            other.TesselChangedAt = NowMs();
            if (RuntimeOf(other.Id).haveMirror)
                Schedule(other.Id);
        }
        if (m_services.documentChanged)
            m_services.documentChanged();
    }
    // Conflicts add up until ClearConflicts.
    pair->Conflicts += conflicts;
    // The Tessel side now holds the notes in comments: the shared state has none.
    for (int i = 1; i < merged.Size(); ++i)
        merged.At(i).Values[Merge::CSchema::CommentField] = QString();
    // The target is what both sides should hold; the browser's part goes out from here.
    rt.target = std::move(merged);
    rt.failed = false;
    SendOps(*pair);
}

void CBrowserSyncer::SendOps(SPair& pair) {
    Runtime& rt = RuntimeOf(pair.Id);
    QList<quint64> created;
    // The operations are worked out again on each call from the mirror and the target, so once a
    // batch is replayed onto the mirror only the rest is left.
    const QJsonArray all = BrowserOps(rt.mirror, rt.target, pair.BrowserIds, created);
    // Nothing left, or a batch failed: the sync ends here.
    if (all.isEmpty() || rt.failed) {
        Finish(pair);
        return;
    }
    // A prefix within the budget: operations refer only to earlier ones.
    QJsonArray ops;
    QList<quint64> made;
    qsizetype size = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Each operation costs its compact JSON plus one for the separator. The first is always
        // taken: with 100 KiB operations the first two take 200 KiB plus 2 bytes and a third would
        // pass 256 KiB, so two go out.
        const qsizetype cost =
            QJsonDocument(all.at(i).toObject()).toJson(QJsonDocument::Compact).size() + 1;
        if (!ops.isEmpty() && size + cost > kOpsBudget)
            break;
        size += cost;
        ops.append(all.at(i));
        made.append(created.value(i));
    }
    // What the browser is sent is in the journal first: after a kill, Tessel still has it.
    m_doc.FlushJournal();
    const qint64 id =
        m_link.Send(pair.Profile, {{QStringLiteral("request"), QStringLiteral("bookmarks-apply")},
                                   {QStringLiteral("ops"), ops}});
    // The profile is gone or the batch too large: the pair waits for the next connect.
    if (!id) {
        rt.state = PairState::Waiting;
        rt.haveMirror = false;
        Changed();
        return;
    }
    rt.state = PairState::Applying;
    rt.applyRequest = id;
    Request request;
    request.pairId = pair.Id;
    request.ops = ops;
    request.created = made;
    m_requests[id] = std::move(request);
    Changed();
}

void CBrowserSyncer::OnApplied(Request& request, const QJsonObject& message) {
    SPair* pair = Find(request.pairId);
    if (!pair)
        return;
    Runtime& rt = RuntimeOf(pair->Id);
    rt.applyRequest = 0;
    // Replays the batch and its results onto the mirror and the id pairings; a failure ends the
    // sync with a read of the folder.
    if (!ReplayOps(rt.mirror, request.ops, message.value(u"results").toArray(), request.created,
                   pair->BrowserIds))
        rt.failed = true;
    // Sends the next batch, or finishes.
    SendOps(*pair);
}

void CBrowserSyncer::Finish(SPair& pair) {
    Runtime& rt = RuntimeOf(pair.Id);
    if (rt.failed) {
        // What the browser refused is not agreed on: the next merge sees it as Tessel's.
        QHash<quint64, QString> ids = pair.BrowserIds;
        Merge::CTree agreed;
        // Entries whose browser id is missing from the mirror are left out of the agreed tree, a
        // folder together with everything below it.
        std::function<void(int, int)> copy = [&](int from, int to) {
            for (int c : rt.target.At(from).Children) {
                const Merge::CNode& n = rt.target.At(c);
                if (!rt.mirror.Find(ids.value(n.Id)))
                    continue;
                const int node = agreed.Add(to, n.Id, n.Folder, n.Values);
                if (n.Folder)
                    copy(c, node);
            }
        };
        copy(rt.target.Top(), agreed.Top());
        pair.Base = std::move(agreed);
    } else {
        pair.Base = rt.target;
    }
    pair.Started = true;
    pair.LastSynced = QDateTime::currentDateTimeUtc();
    rt.state = PairState::Live;
    Save();
    Changed();
    // Events held while our changes were under way.
    const QList<QJsonObject> held = std::exchange(rt.heldEvents, {});
    if (!held.isEmpty()) {
        QJsonArray events;
        for (const QJsonObject& e : held)
            events.append(e);
        OnEvents(pair.Profile, events);
    }
    // After a failure the browser folder is read again, which leads to a new merge.
    if (rt.failed) {
        rt.failed = false;
        Read(pair);
    } else if (rt.again) {
        Schedule(pair.Id);
    }
}

void CBrowserSyncer::Hook() {
    // Every folder below each pair's folder is connected, and every signal ends in TesselChanged
    // with the folder.
    m_hooks.clear();
    std::function<void(CFolder*)> hook = [&](CFolder* f) {
        const auto changedFolder = [this](CFolder* folder, auto&&...) { TesselChanged(folder); };
        m_hooks.emplace_back(f->BookmarkChanged.connect(changedFolder));
        m_hooks.emplace_back(f->AfterBookmarksInserted.connect(changedFolder));
        m_hooks.emplace_back(f->AfterBookmarksRemoved.connect(changedFolder));
        m_hooks.emplace_back(f->AfterBookmarksMoved.connect(changedFolder));
        m_hooks.emplace_back(f->AfterBookmarksReordered.connect(changedFolder));
        m_hooks.emplace_back(f->AfterFoldersInserted.connect(changedFolder));
        m_hooks.emplace_back(f->AfterFoldersRemoved.connect(changedFolder));
        m_hooks.emplace_back(f->AfterFoldersReordered.connect(changedFolder));
        m_hooks.emplace_back(f->FolderChanged.connect(changedFolder));
        for (CFolder* sub : std::as_const(f->Folders))
            hook(sub);
    };
    for (const SPair& pair : m_pairs)
        if (CFolder* folder = FindFolder(m_doc, pair.TesselFolder))
            hook(folder);
}

void CBrowserSyncer::TesselChanged(CFolder* folder) {
    if (m_applying)
        return;
    for (SPair& pair : m_pairs) {
        CFolder* paired = FindFolder(m_doc, pair.TesselFolder);
        // Only pairs whose folder holds the changed folder take note of it.
        if (!paired || !folder || !folder->IsWithin(paired))
            continue;
        pair.TesselChangedAt = NowMs();
        if (RuntimeOf(pair.Id).haveMirror)
            Schedule(pair.Id);
    }
}

// Shows what a first sync in the pair's mode would do, changing nothing: it uses an empty Base and
// its own id pairings, and the merge policy gives no side the newer changes. Each side is compared
// with the result.
SPreview CBrowserSyncer::Preview(const SPair& pair, const CBrowserMirror& mirror) const {
    SPreview preview;
    CFolder* folder = FindFolder(m_doc, pair.TesselFolder);
    if (!folder)
        return preview;
    QHash<QString, quint64> fresh;
    QHash<quint64, QString> ids;
    ids.insert(pair.TesselFolder, mirror.RootId());
    Merge::CTree theirs = BrowserTree(mirror, pair.TesselFolder, ids, fresh);
    const Merge::CTree ours = TesselTree(*folder, Merge::CTree());
    if (theirs.Size() > 1 && ours.Size() > 1)
        theirs.At(1).Values = ours.At(1).Values;
    MatchByPlace(ours, theirs, fresh, ids);
    Merge::CTree merged;
    switch (pair.Mode) {
    case FirstSync::BrowserToTessel:
        merged = theirs;
        break;
    case FirstSync::TesselToBrowser:
        merged = ours;
        break;
    case FirstSync::MergeBoth: {
        Merge::CPolicy policy;
        policy.ConflictsFolder = QStringLiteral("Sync conflicts");
        Merge::CResult result =
            Merge::ThreeWay(Common(ours, theirs), ours, theirs, Schema(), policy);
        preview.Conflicts = result.Conflicts;
        merged = std::move(result.Merged);
        break;
    }
    }
    preview.Tessel = Compare(ours, merged);
    preview.Browser = Compare(theirs, merged);
    return preview;
}

void CBrowserSyncer::Save() {
    // The pair record never runs ahead of the journal: a change counted as synced is kept.
    m_doc.FlushJournal();
    SavePairs(m_file, m_pairs);
}

// Tells the owner that the pairs' states or records moved on.
void CBrowserSyncer::Changed() {
    if (m_services.changed)
        m_services.changed();
}

} // namespace BrowserSync
