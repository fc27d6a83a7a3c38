#pragma once

#include "backup/BackupRestore.h"
#include "common/CommandIds.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class CWindowContext;
class CDocumentCommands;
class CRestoreDialog;

// "&Backup..." (32908) and "&Restore..." (33182) of the window, with the backup settings of
// the options applied to the open document.
class CBackupCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int BackupCommand = Cmd::Backup;
    static constexpr int RestoreCommand = Cmd::Restore;

    explicit CBackupCommands(CWindowContext& frame);
    // Reset and open after a restore go through the document commands when the window has them.
    void SetDocumentCommands(CDocumentCommands* documents) { m_documents = documents; }

    // "&Backup...": asks and backs up; whether a backup was made.
    bool Backup();
    // "&Restore...": the Restore window, then the restore; nothing when it was cancelled.
    std::optional<RestoreOutcome> Restore();

    // Tests: the folders the Restore window lists (instead of the desktop's search), and a
    // hook that gets the window before its modal loop (it may close it).
    void SetCandidates(std::function<std::vector<CBackupFolder>()> find) {
        m_candidates = std::move(find);
    }
    void SetDialogHook(std::function<void(CRestoreDialog&)> hook) { m_hook = std::move(hook); }

private:
    CBackupSettings Settings() const;
    CBackupRestore::PathResolver Resolver() const;

    CWindowContext& m_window;
    CDocumentCommands* m_documents = nullptr;
    std::function<std::vector<CBackupFolder>()> m_candidates;
    std::function<void(CRestoreDialog&)> m_hook;
};
