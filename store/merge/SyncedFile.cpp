/*
 * Reads another version of a bookmark file with the keys of the open document, picks a base, runs
 * the three-way merge of documents and reports what it did. MergeFile reads theirs, then the
 * common ancestor found through the VersionFinder, falling back to the kept base. It decides which
 * side is newer and returns the merged archive with the joined lineage, leaving the document as it
 * was. Describe and Summary filter the changes of one side through Shown. ConflictCopies lists
 * sibling files whose names IsConflictCopyOf matches against the naming patterns of sync services.
 */
#include "store/merge/SyncedFile.h"

#include "security/FileCipher.h"
#include "store/BookmarkDocument.h"
#include "store/archive/BlowfishBlockCipher.h"
#include "store/archive/BookmarkFile.h"
#include "store/archive/ModernFile.h"
#include "store/merge/DocumentTree.h"
#include "store/merge/VersionLineage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace SyncedFile {

ReadStatus ReadWithKeysOf(const CBookmarkDocument& keys, const QString& path,
                          CBookmarkDocument& into, QString& error) {
    // At most one of the two key sources can hand out a key: the block cipher one when the
    // document is protected without a modern key, the modern one when it has one; an unprotected
    // document gives neither.
    const CDigest digest = keys.MasterDigest();
    const bool modern = keys.IsProtected() && keys.ModernKey();
    const bool original = keys.IsProtected() && !keys.ModernKey();
    BookmarkFile::KeySource blowfish =
        [digest, original](const QByteArray& check) -> std::unique_ptr<IBlockCipher> {
        if (original && FileCipher::CheckMatches(check, digest))
            return std::make_unique<CBlowfishBlockCipher>(digest);
        return nullptr;
    };
    const auto key = keys.ModernKey();
    BookmarkFile::ModernKeySource modernKeys = [key,
                                                modern](const BookmarkFile::CModernHeader& header)
        -> std::shared_ptr<const ModernCipher::CFileKey> {
        // The key is returned only when the header's salt, parameters and key check all match; key
        // is dereferenced only when modern is true, which requires a non-null key.
        if (modern && key->Salt() == header.Salt && key->Params() == header.Params &&
            key->Matches(header.KeyCheck))
            return key;
        return nullptr;
    };
    BookmarkFile::COpenResult opened;
    try {
        opened = BookmarkFile::OpenFile(path, blowfish, nullptr, modernKeys);
    } catch (const CArchiveException& e) {
        error = BookmarkFile::FailureReason(e, false, {});
        return ReadStatus::Failed;
    }
    // A Cancelled open is reported as another master password, since no source here ever asks the
    // user.
    if (opened.Status == BookmarkFile::OpenStatus::Cancelled) {
        error = QStringLiteral("it is protected with another master password");
        return ReadStatus::OtherPassword;
    }
    if (opened.Status != BookmarkFile::OpenStatus::Ok) {
        error = opened.Error.isEmpty() ? QStringLiteral("not a bookmark file of a known version")
                                       : opened.Error;
        return ReadStatus::Failed;
    }
    // A file may open with no key at all when it is unprotected; a protection mismatch in either
    // direction still counts as OtherPassword although the file was read.
    if (opened.Protected != keys.IsProtected()) {
        error = keys.IsProtected() ? QStringLiteral("it has no master password")
                                   : QStringLiteral("it is protected with a master password");
        return ReadStatus::OtherPassword;
    }
    try {
        into.ReadArchive(opened.Archive);
    } catch (const CArchiveException& e) {
        error = BookmarkFile::FailureReason(e, opened.HeaderVersion == 0, opened.Archive);
        return ReadStatus::Failed;
    }
    // The read document takes over the protection and modern key it was opened with.
    into.SetProtected(opened.Protected);
    if (opened.ModernKey)
        into.SetModernKey(opened.ModernKey);
    return ReadStatus::Ok;
}

bool SamePassword(const CBookmarkDocument& a, const CBookmarkDocument& b) {
    if (a.IsProtected() != b.IsProtected())
        return false;
    // Unprotected on both sides counts as the same; otherwise the digests' words must be equal.
    return !a.IsProtected() || a.MasterDigest().Words == b.MasterDigest().Words;
}

CFileMerge MergeFile(const CBookmarkDocument& ours, const QString& basePath,
                     const QString& theirsPath, bool theirsNewer, const VersionFinder& versions,
                     qint64 oursEditedAt) {
    CFileMerge merge;
    CBookmarkDocument base;
    CBookmarkDocument theirs;
    QString error;
    // Theirs is read first; nothing else is read when it fails.
    if (ReadWithKeysOf(ours, theirsPath, theirs, error) != ReadStatus::Ok) {
        merge.Error =
            QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(theirsPath), error);
        return merge;
    }
    // Both sides saved apart since they last met: the version they both descend from, not the
    // one this machine saved last (which already holds ours' edits).
    const QList<quint64> ourLineage = VersionLineage::Of(ours);
    const QList<quint64> theirLineage = VersionLineage::Of(theirs);
    // The first id of theirs' lineage (0 when it has none) already present in ours' lineage means
    // ours descends from that version, so there is nothing to merge.
    if (const quint64 theirVersion = theirLineage.value(0);
        theirVersion != 0 && ourLineage.contains(theirVersion)) {
        merge.AlreadyMerged = true;
        merge.Error = QStringLiteral("it was merged before: the file holds every change of it");
        return merge;
    }
    const quint64 ancestor = VersionLineage::CommonAncestor(ourLineage, theirLineage);
    // Without a finder or a common ancestor (0) the path stays empty and the kept base is used.
    const QString ancestorPath = versions && ancestor ? versions(ancestor) : QString();
    // An ancestor that cannot be read also falls back; error is then overwritten by the next read.
    if (ancestorPath.isEmpty() ||
        ReadWithKeysOf(ours, ancestorPath, base, error) != ReadStatus::Ok) {
        if (ReadWithKeysOf(ours, basePath, base, error) != ReadStatus::Ok) {
            merge.Error = QStringLiteral("cannot read the kept base: %1").arg(error);
            return merge;
        }
        // The version both descend from is known but no longer kept: the kept base serves only
        // when the other version descends from it too.
        const quint64 keptVersion = VersionLineage::Of(base).value(0);
        // The kept base is refused only when there is a common ancestor, the kept base has an id,
        // and theirs' lineage lacks that id; a kept base without an id is still used.
        if (ancestor != 0 && keptVersion != 0 && !theirLineage.contains(keptVersion)) {
            merge.Error = QStringLiteral(
                "the version it was made from is no longer kept on this machine; merge the "
                "three versions with tesselcli merge BASE OURS THEIRS");
            return merge;
        }
    }
    Merge::CPolicy policy;
    const qint64 theirsSaved = VersionLineage::SavedAt(theirs);
    // Save times decide when both are known, e.g. theirs saved at 2000 ms and ours edited at 1500
    // ms makes theirs newer; when either is 0 the caller's theirsNewer decides.
    policy.TheirsNewer =
        theirsSaved > 0 && oursEditedAt > 0 ? theirsSaved > oursEditedAt : theirsNewer;
    CBookmarkDocument merged;
    merge.Result = Merge::MergeDocuments(base, ours, theirs, policy, merged);
    // The lineage must be set before WriteArchive so the returned archive carries it.
    VersionLineage::Set(merged, VersionLineage::Joined(ourLineage, theirLineage));
    merge.Archive = merged.WriteArchive();
    merge.Ok = true;
    return merge;
}

namespace {

// Every conflict shows for either side, a deletion by both sides for neither, anything else only
// for its own side or for both.
bool Shown(const Merge::CChange& c, Merge::Side side) {
    using K = Merge::CChange::Kind;
    if (c.What == K::Conflict)
        return true;
    if (c.What == K::Deleted && c.Side == Merge::Side::Both)
        return false;
    return c.Side == side || c.Side == Merge::Side::Both;
}

} // namespace

QStringList Describe(const Merge::CResult& result, Merge::Side side) {
    using K = Merge::CChange::Kind;
    QStringList lines;
    for (const Merge::CChange& c : result.Changes) {
        if (!Shown(c, side))
            continue;
        // An entry directly under the top has an empty path, so only its name shows; path
        // "Bar/News" and name "Site" give "Bar/News/Site".
        const QString where = c.Path.isEmpty() ? c.Name : c.Path + QLatin1Char('/') + c.Name;
        switch (c.What) {
        case K::Added:
            lines << QStringLiteral("Added: %1").arg(where);
            break;
        case K::Deleted:
            lines << QStringLiteral("Deleted: %1").arg(where);
            break;
        case K::Changed:
            lines << QStringLiteral("Changed (%1): %2").arg(c.Field, where);
            break;
        case K::Moved:
            lines << QStringLiteral("Moved: %1").arg(where);
            break;
        case K::Reordered:
            lines << QStringLiteral("Reordered: %1").arg(where);
            break;
        case K::Kept:
            lines << QStringLiteral("Kept (deleted on one side, changed on the other): %1")
                         .arg(where);
            break;
        case K::Conflict:
            // The lost value is named only when one was recorded.
            lines << (c.Lost.isEmpty()
                          ? QStringLiteral("Conflict (%1): %2").arg(c.Field, where)
                          : QStringLiteral("Conflict (%1): %2, the other value kept: %3")
                                .arg(c.Field, where, c.Lost));
            break;
        }
    }
    return lines;
}

QString Summary(const Merge::CResult& result, Merge::Side side) {
    using K = Merge::CChange::Kind;
    int added = 0, changed = 0, deleted = 0, conflicts = 0;
    for (const Merge::CChange& c : result.Changes) {
        if (!Shown(c, side))
            continue;
        switch (c.What) {
        case K::Added:
            ++added;
            break;
        case K::Deleted:
            ++deleted;
            break;
        case K::Conflict:
            ++conflicts;
            break;
        // Moved, Reordered, Kept and Changed all count as changed.
        default:
            ++changed;
            break;
        }
    }
    auto count = [](int n, const char* one, const char* many) {
        // Only "conflict" has a plural form, and zero counts stay in: counts 3, 0, 1, 1 give "3
        // added, 0 changed, 1 deleted, 1 conflict".
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    return QStringList{count(added, "added", "added"), count(changed, "changed", "changed"),
                       count(deleted, "deleted", "deleted"),
                       count(conflicts, "conflict", "conflicts")}
        .join(QStringLiteral(", "));
}

bool IsConflictCopyOf(const QString& bookmarkFile, const QString& candidate) {
    const QFileInfo file(bookmarkFile);
    const QFileInfo copy(candidate);
    // Only a differently named file in the same folder can be a copy.
    if (copy.absolutePath() != file.absolutePath() || copy.fileName() == file.fileName())
        return false;
    const QString suffix = file.suffix();
    const QString stem = file.completeBaseName();
    // The stem is everything before the last dot and ext keeps its dot; both are escaped so that a
    // name like "a+b.tsb" matches literally.
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    const QString name = QRegularExpression::escape(stem);
    const QString e = QRegularExpression::escape(ext);
    static const QString syncthing = QStringLiteral("%1\\.sync-conflict-\\d{8}-\\d{6}-[A-Z0-9]+%2");
    static const QString conflicted = QStringLiteral("%1 \\([^()]*conflicted copy[^()]*\\)%2");
    static const QString caseConflict = QStringLiteral("%1 \\(Case Conflict( \\d+)?\\)%2");
    // Each pattern is filled with the escaped stem and extension, anchored to the whole name and
    // matched without case, so for "Books.tsb" the name "books (Case Conflict 2).TSB" matches.
    for (const QString& pattern : {syncthing, conflicted, caseConflict}) {
        const QRegularExpression re(QRegularExpression::anchoredPattern(pattern.arg(name, e)),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(copy.fileName()).hasMatch())
            return true;
    }
    return false;
}

QStringList ConflictCopies(const QString& bookmarkFile) {
    const QFileInfo file(bookmarkFile);
    QStringList copies;
    // Only the sync service's own copies: regular files in the file's folder. A link named like
    // one (to a file anywhere else) is no copy of this file.
    const QFileInfoList entries =
        QDir(file.absolutePath()).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (!entry.isSymLink() && entry.isFile() &&
            IsConflictCopyOf(bookmarkFile, entry.absoluteFilePath()))
            copies << entry.absoluteFilePath();
    return copies;
}

} // namespace SyncedFile
