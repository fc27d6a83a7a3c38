/*
 * Reads and writes the pairs file as JSON: a top object whose "pairs" array holds one object per
 * pair. Identities are stored as hexadecimal text. The last synced tree is stored as a flat node
 * array in which each node names its parent by index. SavePairs always writes the whole list at
 * once through QSaveFile and CommitSynced. LoadPairs drops any pair read back without an id,
 * Tessel folder, profile or browser folder.
 */
#include "sync/SyncPairs.h"

#include "common/FolderSync.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace BrowserSync {
namespace {

// ModeOf reads any unknown or missing name as MergeBoth, so the two functions are inverse for the
// three modes and tolerate a damaged value.
QString ModeName(FirstSync mode) {
    switch (mode) {
    case FirstSync::BrowserToTessel:
        return QStringLiteral("browser-to-tessel");
    case FirstSync::TesselToBrowser:
        return QStringLiteral("tessel-to-browser");
    case FirstSync::MergeBoth:
        break;
    }
    return QStringLiteral("merge-both");
}

FirstSync ModeOf(const QString& name) {
    if (name == u"browser-to-tessel")
        return FirstSync::BrowserToTessel;
    if (name == u"tessel-to-browser")
        return FirstSync::TesselToBrowser;
    return FirstSync::MergeBoth;
}

// Hex text keeps all 64 bits of an identity, which a JSON number (a double) would not above 2^53.
// IdOf reads a missing or malformed value as 0.
QString IdText(quint64 id) {
    return QString::number(id, 16);
}
quint64 IdOf(const QJsonValue& v) {
    return v.toString().toULongLong(nullptr, 16);
}

// Index 0, the tree's top, is not written. Each node stores its parent as an index into the tree
// and its identity as hex. A folder gets "folder": true instead of an address.
QJsonArray TreeJson(const Merge::CTree& tree) {
    QJsonArray nodes;
    for (int i = 1; i < tree.Size(); ++i) {
        const Merge::CNode& n = tree.At(i);
        QJsonObject o{{QStringLiteral("id"), IdText(n.Id)},
                      {QStringLiteral("parent"), n.Parent},
                      {QStringLiteral("name"), n.Name()}};
        if (n.Folder)
            o.insert(QStringLiteral("folder"), true);
        else
            o.insert(QStringLiteral("url"), n.Url());
        nodes.append(o);
    }
    return nodes;
}

// A node is skipped when its parent index is absent, is not yet in the tree being rebuilt, or is
// not a folder, so a damaged file gives a smaller tree. Each node gets name, address (empty for a
// folder) and an empty comment.
Merge::CTree TreeOf(const QJsonArray& nodes) {
    Merge::CTree tree;
    tree.Reserve(int(nodes.size()) + 1);
    for (const QJsonValue& v : nodes) {
        const QJsonObject o = v.toObject();
        const int parent = o.value(u"parent").toInt(-1);
        if (parent < 0 || parent >= tree.Size() || !tree.At(parent).Folder)
            continue;
        const bool folder = o.value(u"folder").toBool();
        tree.Add(parent, IdOf(o.value(u"id")), folder,
                 {o.value(u"name").toString(), folder ? QString() : o.value(u"url").toString(),
                  QString()});
    }
    return tree;
}

} // namespace

QList<SPair> LoadPairs(const QString& path) {
    QList<SPair> pairs;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pairs;
    // A file that is not valid JSON gives an empty object, and with it no pairs.
    const QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue& v : top.value(u"pairs").toArray()) {
        const QJsonObject o = v.toObject();
        SPair p;
        p.Id = o.value(u"id").toString();
        p.TesselFolder = IdOf(o.value(u"tesselFolder"));
        p.TesselPath = o.value(u"tesselPath").toString();
        p.Profile = o.value(u"profile").toString();
        p.Browser = o.value(u"browser").toString();
        p.BrowserFolder = o.value(u"browserFolder").toString();
        p.BrowserPath = o.value(u"browserPath").toString();
        p.Started = o.value(u"started").toBool();
        p.Mode = ModeOf(o.value(u"mode").toString());
        // Written as UTC ISO text. An empty or unreadable string gives an invalid QDateTime, the
        // state before a first synchronization.
        p.LastSynced = QDateTime::fromString(o.value(u"lastSynced").toString(), Qt::ISODate);
        p.Conflicts = o.value(u"conflicts").toInt();
        // Millisecond counts since 1970 stay exact as JSON doubles.
        p.TesselChangedAt = qint64(o.value(u"tesselChangedAt").toDouble());
        p.BrowserChangedAt = qint64(o.value(u"browserChangedAt").toDouble());
        p.Base = TreeOf(o.value(u"base").toArray());
        const QJsonObject ids = o.value(u"browserIds").toObject();
        // BrowserIds keys are Tessel identities in hex, read back the same way as IdOf.
        for (auto it = ids.begin(); it != ids.end(); ++it)
            p.BrowserIds.insert(it.key().toULongLong(nullptr, 16), it.value().toString());
        // These checks run after the whole object is read, and they cover the four values a pair
        // cannot work without.
        if (p.Id.isEmpty() || !p.TesselFolder || p.Profile.isEmpty() || p.BrowserFolder.isEmpty())
            continue;
        pairs.append(std::move(p));
    }
    return pairs;
}

bool SavePairs(const QString& path, const QList<SPair>& pairs, QString* error) {
    QJsonArray list;
    for (const SPair& p : pairs) {
        QJsonObject ids;
        for (auto it = p.BrowserIds.begin(); it != p.BrowserIds.end(); ++it)
            ids.insert(IdText(it.key()), it.value());
        list.append(QJsonObject{
            {QStringLiteral("id"), p.Id},
            {QStringLiteral("tesselFolder"), IdText(p.TesselFolder)},
            {QStringLiteral("tesselPath"), p.TesselPath},
            {QStringLiteral("profile"), p.Profile},
            {QStringLiteral("browser"), p.Browser},
            {QStringLiteral("browserFolder"), p.BrowserFolder},
            {QStringLiteral("browserPath"), p.BrowserPath},
            {QStringLiteral("started"), p.Started},
            {QStringLiteral("mode"), ModeName(p.Mode)},
            {QStringLiteral("lastSynced"), p.LastSynced.toUTC().toString(Qt::ISODate)},
            {QStringLiteral("conflicts"), p.Conflicts},
            {QStringLiteral("tesselChangedAt"), double(p.TesselChangedAt)},
            {QStringLiteral("browserChangedAt"), double(p.BrowserChangedAt)},
            {QStringLiteral("base"), TreeJson(p.Base)},
            {QStringLiteral("browserIds"), ids},
        });
    }
    // QSaveFile writes to a temporary file and replaces the file at path only on commit. If
    // opening, writing or committing fails, an error already set by CommitSynced is kept;
    // otherwise the file's own reason is given.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("pairs"), list}})
                       .toJson(QJsonDocument::Compact)) < 0 ||
        !CommitSynced(file, error)) {
        if (error && error->isEmpty())
            *error = file.errorString();
        return false;
    }
    return true;
}

QString PairsFileBeside(const QString& settingsFile) {
    // For example "/cfg/settings.ini" gives "/cfg/browser-sync.json".
    return QFileInfo(settingsFile).absolutePath() + QStringLiteral("/browser-sync.json");
}

} // namespace BrowserSync
