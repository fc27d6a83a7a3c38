#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class CBookmarkDocument;

// Which saved versions of a bookmark file a version descends from, so that a merge of two
// versions written apart (on two machines between two syncs) finds the version both started
// from rather than the one this machine saved last.
//
// Every save gives the written version a fresh random id; the file keeps its lineage, the ids
// newest first (its own, then its parent's, ...), at most MaxIds, in the second reserved text
// of its document record as "TesselVersions/1:", the ids in the form of ItemIds (8 bytes
// each, little-endian, base64 URL alphabet without padding), "@" and the time the version was
// saved (milliseconds since the epoch, decimal). Older versions of the program ignore the
// text. A merged version descends from both sides: its lineage takes the ids of both in turns.
//
// The save time says which side of a merge changed last: the file's own time does not, as a
// sync service may give the file it writes the time of its write.
//
// A document's lineage is kept beside it (the document's class stays as it is) from the time
// it is read until its contents go.
namespace VersionLineage {

constexpr qsizetype MaxIds = 32;

struct CLineage {
    QList<quint64> Ids; // newest first
    qint64 SavedAt = 0; // ms since the epoch, 0 when not known
};

QString Encode(const CLineage& lineage);
// Empty for a text that is no lineage of this form.
CLineage Decode(const QString& text);

QList<quint64> Of(const CBookmarkDocument& doc);
// When the version the document holds was saved (0 when not known).
qint64 SavedAt(const CBookmarkDocument& doc);
CLineage LineageOf(const CBookmarkDocument& doc);
void Set(const CBookmarkDocument& doc, CLineage lineage);
void Set(const CBookmarkDocument& doc, QList<quint64> ids);
void Forget(const CBookmarkDocument& doc);
// A new version of the document is being written: a fresh id first, saved now. The lineage
// before, to put back when the write fails.
CLineage StartVersion(const CBookmarkDocument& doc);

// The archive the document was read from or last written as: a save that writes the same
// bytes again (nothing changed since) is the same version, with the same id. Set (a new
// lineage) forgets it, and so does Changed.
void Kept(const CBookmarkDocument& doc, const QByteArray& archive);
bool Unchanged(const CBookmarkDocument& doc, const QByteArray& archive);
void Changed(const CBookmarkDocument& doc);

// The newest version that both descend from (ours' order), 0 when none.
quint64 CommonAncestor(const QList<quint64>& ours, const QList<quint64>& theirs);
// The lineage of a version merged from both: their ids in turns, each once, at most MaxIds.
QList<quint64> Joined(const QList<quint64>& ours, const QList<quint64>& theirs);

} // namespace VersionLineage
