/*
 * Backs up and restores the open document. MakeBackup builds the series beside the document or in
 * the fixed folder, as the settings choose. Backup saves a modified document first and then lets
 * CBackup decide whether to copy. For restoring, RestoreCandidates lists folders through
 * SearchFolder, ChooseOriginal finds where a chosen file goes, and Restore copies it back and
 * reopens the document.
 */
#include "backup/BackupRestore.h"

#include "backup/BackupFiles.h"
#include "common/FileChooser.h"
#include "common/FileFilters.h"
#include "common/Prompter.h"
#include "security/Digest.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <set>

namespace {

constexpr int kAskBackupNow = 147;
constexpr int kAskOverwriteOriginal = 285;

QDateTime FromNs(qint64 ns) {
    // Nanoseconds are cut to whole milliseconds, the finest unit QDateTime holds.
    return QDateTime::fromMSecsSinceEpoch(ns / 1000000);
}

// The file name and its last-write time in local time, written as the rest of the program
// writes dates: "2026-12-14 09:30:00".
QString Label(const QString& fileName, const QDateTime& lastWrite) {
    return QStringLiteral("%1  [%2]")
        .arg(fileName, lastWrite.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// The folder as one place: two texts that name the same folder give the same key.
QString FolderKey(const QString& folder) {
    const QFileInfo info(folder);
    // A folder that does not exist has no canonical path, so its absolute path is the key.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

qsizetype ExtensionDot(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Only a dot after the last slash starts an extension: "/a.b/file" has none (-1).
    return dot > slash ? dot : -1;
}

} // namespace

CBackupRestore::CBackupRestore(IBackupDocument& document, CBackupSettings settings,
                               PathResolver resolve)
    : m_document(document), m_settings(std::move(settings)), m_resolve(std::move(resolve)) {}

QString CBackupRestore::FixedFolder() const {
    const QString& stored = m_settings.backupStaticPath;
    return m_resolve ? m_resolve(stored) : stored;
}

int CBackupRestore::MaxBackups() const {
    // Out-of-range settings are clamped: 0 gives 1 and 20 gives 9.
    return std::clamp(m_settings.maxBackups, 1, CBackup::HighestNumber);
}

QString CBackupRestore::PathTag(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size() * 2);
    for (const QChar c : path) {
        // Each UTF-16 unit becomes two bytes, low then high; the tag is the first four characters
        // of the digest text, upper-cased.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return CDigest::Of(bytes).Text().left(4).toUpper();
}

CBackup CBackupRestore::MakeBackup(const QString& path) const {
    CBackup backup(path, QString());
    if (UsesFixedFolder()) {
        backup.SetPattern(FixedPattern(path));
        backup.SetFolder(FixedFolder());
    } else {
        backup.SetPattern(QString::fromLatin1(BesidePattern));
    }
    backup.SetRotationAge(RotationAgeDays);
    // Without a clock set, CBackup uses the system clock.
    if (m_clock)
        backup.SetClock(m_clock);
    return backup;
}

bool CBackupRestore::Backup() {
    const QString path = m_document.PathName();
    if (path.isEmpty())
        return false; // never saved: there is no file to back up
    // Saving a modified document before the backup makes the copy hold the saved changes.
    CBackup backup = MakeBackup(path);
    if (m_document.IsModified() && !m_document.SaveToPath())
        return false;
    return backup.Backup(MaxBackups());
}

bool CBackupRestore::BackupCommand(IPrompter& prompter) {
    if (prompter.Ask(kAskBackupNow, {}, PromptButtons::YesNo, PromptIcon::Question) !=
        PromptAnswer::Yes)
        return false;
    return Backup();
}

std::vector<CNumberedBackup> CBackupRestore::FindBackupsOf(const QString& path) const {
    CBackup beside(path, QString());
    beside.SetPattern(QString::fromLatin1(BesidePattern));
    CBackup fixed(path, FixedFolder());
    fixed.SetPattern(FixedPattern(path));

    std::vector<CNumberedBackup> found;
    // Both series are searched whichever is in use, so copies made under the other setting are
    // found too; a path named by both is listed once, with the first series' number.
    for (const CBackup* series : {&beside, &fixed}) {
        for (int k = 1; k <= CBackup::HighestNumber; ++k) {
            const QString name = series->Name(k);
            if (!BackupFiles::IsFile(name))
                continue;
            const bool seen = std::any_of(found.begin(), found.end(),
                                          [&](const CNumberedBackup& b) { return b.path == name; });
            if (!seen)
                found.push_back({k, name, FromNs(BackupFiles::LastWriteNs(name))});
        }
    }
    return found;
}

QString CBackupRestore::DefaultDocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Tessel");
}

bool CBackupRestore::SameFolder(const QString& a, const QString& b) {
    return FolderKey(a) == FolderKey(b);
}

std::optional<CBackupFolder> CBackupRestore::SearchFolder(const QString& folder) {
    if (folder.isEmpty())
        return std::nullopt;
    // Hidden files are included so names starting with a dot are found; only files matching the
    // search pattern are listed.
    const QDir dir(folder, QString::fromLatin1(SearchPattern), QDir::Unsorted,
                   QDir::Files | QDir::Hidden);
    CBackupFolder result;
    result.folder = folder;
    for (const QFileInfo& info : dir.entryInfoList()) {
        CBackupFile file;
        file.path = info.absoluteFilePath();
        file.fileName = info.fileName();
        file.lastWrite = info.lastModified();
        file.label = Label(file.fileName, file.lastWrite);
        result.files.push_back(std::move(file));
    }
    // A folder with no match adds no entry to the candidates.
    if (result.files.empty())
        return std::nullopt;
    std::stable_sort(result.files.begin(), result.files.end(),
                     [](const CBackupFile& a, const CBackupFile& b) {
                         // Newest first; files with equal times fall back to file name order.
                         if (a.lastWrite != b.lastWrite)
                             return a.lastWrite > b.lastWrite;
                         return a.fileName < b.fileName;
                     });
    return result;
}

std::vector<CBackupFolder> CBackupRestore::RestoreCandidates(const QString& documentsFolder,
                                                             const QString& programFolder) const {
    const QString documentPath = m_document.PathName();
    const QString documentFolder =
        documentPath.isEmpty() ? QString() : QFileInfo(documentPath).absolutePath();
    std::vector<CBackupFolder> folders;
    std::set<QString> listed;
    // The list order is documents, program folder, the document's folder, then the fixed folder; a
    // folder already listed under any text is skipped, even one that held no backups.
    for (const QString& folder : {documentsFolder, programFolder, documentFolder, FixedFolder()}) {
        if (folder.isEmpty() || !listed.insert(FolderKey(folder)).second)
            continue;
        if (auto found = SearchFolder(folder))
            folders.push_back(std::move(*found));
    }
    return folders;
}

bool CBackupRestore::IsFixedFolderBackup(const QString& backupPath) {
    const qsizetype dot = ExtensionDot(backupPath);
    // For "/b/x.tsb#1" the "#" follows the extension dot, so the result is true; "/d/x.tsb3" gives
    // false.
    return dot >= 0 && backupPath.indexOf(QLatin1Char('#'), dot) >= 0;
}

QString CBackupRestore::OriginalOf(const QString& backupPath) {
    const qsizetype dot = ExtensionDot(backupPath);
    // Everything before that dot is kept: "/d/x.tsb.1" gives "/d/x.tsb"; a name with no extension
    // is returned whole.
    return dot >= 0 ? backupPath.left(dot) : backupPath;
}

std::optional<QString> CBackupRestore::ChooseOriginal(const QString& backupPath,
                                                      IFileChooser& chooser) {
    const QString original = OriginalOf(backupPath);
    // A backup kept beside its original gives that path directly, with no question.
    if (!IsFixedFolderBackup(backupPath))
        return original;
    // The folder the file came from is not known: ask, proposing its name.
    return chooser.ChooseSaveFile(QString(), FileFilters::Filter(FileFilters::Id::DocumentOnly),
                                  QFileInfo(original).fileName());
}

RestoreOutcome CBackupRestore::Restore(QString backupPath, QString originalPath,
                                       IPrompter& prompter) {
    RestoreOutcome outcome;
    if (backupPath.isEmpty() || originalPath.isEmpty())
        return outcome; // nothing chosen: the open document stays as it is
    // Restoring over a file other than the open one first needs SaveModified to succeed; otherwise
    // nothing changes.
    if (originalPath != m_document.PathName() && !m_document.SaveModified())
        return outcome;
    if (QFileInfo::exists(originalPath) &&
        prompter.Ask(kAskOverwriteOriginal, {originalPath}, PromptButtons::YesNo,
                     PromptIcon::Question) != PromptAnswer::Yes)
        return outcome;
    // The copy leaves the original readable and writable by its owner (never read-only).
    const bool copied = BackupFiles::CopyReplacing(backupPath, originalPath);
    outcome.result = copied ? RestoreResult::Restored : RestoreResult::CopyFailed;
    // The document is emptied and reopened from the original whether or not the copy worked;
    // result and opened report the two steps separately.
    m_document.ResetToEmpty();
    outcome.opened = m_document.OpenFile(originalPath);
    return outcome;
}
