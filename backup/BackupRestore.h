#pragma once

#include "backup/Backup.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class IFileChooser;
class IPrompter;

// The backup settings of the "Settings" section.
struct CBackupSettings {
    int maxBackups = 3;       // "MaxBackups", 1 to 9
    int backupToMethod = 0;   // "BackupToMethod": 0 beside the bookmark file, 1 the fixed folder
    QString backupStaticPath; // "BackupStaticPath", as stored (may be relative)
};

// What the backup and the restore need of the open document.
class IBackupDocument {
public:
    virtual ~IBackupDocument() = default;

    // The document's file; empty for a document that was never saved.
    virtual QString PathName() const = 0;
    virtual bool IsModified() const = 0;
    // Saves the document to its own path as the Save command does, without asking.
    virtual bool SaveToPath() = 0;
    // The save-modified question (save, drop or cancel); false when the user cancels.
    virtual bool SaveModified() = 0;
    // Makes the document a new, empty one without saving.
    virtual void ResetToEmpty() = 0;
    // Opens a bookmark file as the program's open-file does (the document of the program then
    // holds it); false when the open fails.
    virtual bool OpenFile(const QString& path) = 0;
};

// One backup file found by the restore search.
struct CBackupFile {
    QString path;        // full path
    QString fileName;    // the name shown
    QDateTime lastWrite; // local time
    QString label;       // "%s  [%s]": the name and its last-write time ("yyyy-MM-dd HH:mm:ss")
};

// A searched folder with its backups, the newest first.
struct CBackupFolder {
    QString folder;
    std::vector<CBackupFile> files;
};

// One existing numbered backup of a file.
struct CNumberedBackup {
    int number = 0;
    QString path;
    QDateTime lastWrite;
};

enum class RestoreResult {
    Cancelled,  // the save question was cancelled or the overwrite question answered No
    Restored,   // the backup was copied over the original, which was then opened
    CopyFailed, // the copy failed; the original was opened as it is
};

struct RestoreOutcome {
    RestoreResult result = RestoreResult::Cancelled;
    bool opened = false; // whether the document opened the original afterwards
};

// The program's backups of the open document: the settings applied to a numbered series, the
// Backup command and the steps of the Restore command. Made for one backup or restore.
class CBackupRestore {
public:
    using PathResolver = std::function<QString(const QString&)>;

    static constexpr int RotationAgeDays = 1;
    static constexpr const char* SearchPattern = "*.BAK*";
    static constexpr const char* BesidePattern = "%f.BAK%n";

    // The resolver turns a stored relative folder into a full path (the portable path
    // resolver); without one the stored text is used as it is.
    CBackupRestore(IBackupDocument& document, CBackupSettings settings, PathResolver resolve = {});

    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    bool UsesFixedFolder() const { return m_settings.backupToMethod == 1; }
    // BackupStaticPath through the resolver.
    QString FixedFolder() const;
    // MaxBackups kept within 1 to 9.
    int MaxBackups() const;

    // The tag that tells apart the fixed-folder backups of files of the same name from
    // different folders: the first four characters, in upper case, of the digest text of the
    // path's UTF-16LE bytes.
    static QString PathTag(const QString& path);
    static QString FixedPattern(const QString& path) {
        return QStringLiteral("%f.BAK-") + PathTag(path) + QStringLiteral("#%n");
    }

    // The numbered series of a bookmark file with the settings applied.
    CBackup MakeBackup(const QString& path) const;

    // Backs up the open document's file with the settings, saving unsaved changes first.
    // False when there is no file name, the save fails or the copy fails.
    bool Backup();

    // The "&Backup..." command: asks string 147 and backs up on Yes; shows nothing afterwards.
    // Returns whether a backup was made.
    bool BackupCommand(IPrompter& prompter);

    // The existing numbered backups of a file under both naming schemes: beside the file and
    // in the fixed folder (or the file's folder when none is set) with the file's tag.
    std::vector<CNumberedBackup> FindBackupsOf(const QString& path) const;

    // The folders the Restore window lists, in order: documentsFolder, programFolder, the open
    // document's folder, the fixed backup folder (resolved). Empty texts are skipped; folders
    // without a match are left out; a folder met again (under any name) is listed once.
    std::vector<CBackupFolder> RestoreCandidates(const QString& documentsFolder,
                                                 const QString& programFolder) const;
    // The user's Documents folder followed by "/Tessel".
    static QString DefaultDocumentsFolder();
    // The files of one folder that match "*.BAK*" (for "&Add more" too).
    static std::optional<CBackupFolder> SearchFolder(const QString& folder);
    // Whether two texts name the same folder (through links and "..").
    static bool SameFolder(const QString& a, const QString& b);

    // Whether a backup comes from the fixed folder: its last extension holds "#".
    static bool IsFixedFolderBackup(const QString& backupPath);
    // The backup path without its last extension.
    static QString OriginalOf(const QString& backupPath);
    // Where a chosen backup is restored to: beside it for a numbered backup; for a fixed-folder
    // backup the save-file dialog decides (nothing when it is cancelled).
    static std::optional<QString> ChooseOriginal(const QString& backupPath, IFileChooser& chooser);

    // Restores the backup over the original and opens it (the steps after the Restore window).
    // The paths are taken by value: resetting the document may clear the text they came from.
    RestoreOutcome Restore(QString backupPath, QString originalPath, IPrompter& prompter);

private:
    IBackupDocument& m_document;
    CBackupSettings m_settings;
    PathResolver m_resolve;
    std::function<QDateTime()> m_clock;
};
