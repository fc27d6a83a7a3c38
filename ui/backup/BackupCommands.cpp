/*
 * Connects the window's backup and restore commands to a CBackupRestore. A new CBackupRestore is
 * built for each call over the open document, using the options' backup settings and the portable
 * path resolver when the window's services have them. An adapter wraps the document, so reset and
 * open go through the document commands once SetDocumentCommands has supplied them, and straight
 * to the document otherwise. Both commands need the services' prompter and do nothing without one.
 * Restore first shows the Restore window and restores only when it is accepted.
 */
#include "ui/backup/BackupCommands.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "store/BookmarkDocument.h"
#include "ui/DocumentCommands.h"
#include "ui/WindowContext.h"
#include "ui/backup/RestoreDialog.h"
#include "ui/commands/ActionCollection.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The open document as the restore sees it: reset and open go through the window's document
// commands, so that the panes, the title and the recent file list follow.
class CFrameBackupDocument final : public IBackupDocument {
public:
    // Holds a reference to the document, so an adapter must not outlive it; each command builds
    // one on its stack for the length of the call.
    CFrameBackupDocument(CBookmarkDocument& doc, CDocumentCommands* documents)
        : m_documents(documents), m_doc(doc) {}

    QString PathName() const override { return m_doc.PathName(); }
    bool IsModified() const override { return m_doc.IsModified(); }
    bool SaveToPath() override { return m_doc.SaveToPath(); }
    bool SaveModified() override { return m_doc.SaveModified(); }
    void ResetToEmpty() override {
        // Without document commands the document empties itself, and nothing else in the window is
        // told.
        if (CDocumentCommands* commands = m_documents)
            commands->NewFile(false);
        else
            m_doc.ResetToEmpty();
    }
    bool OpenFile(const QString& path) override {
        if (CDocumentCommands* commands = m_documents)
            return commands->OpenFile(path);
        return m_doc.OpenFile(path);
    }

private:
    CDocumentCommands* m_documents;
    CBookmarkDocument& m_doc;
};

} // namespace

CBackupCommands::CBackupCommands(CWindowContext& frame) : QObject(frame.Widget()), m_window(frame) {
    setObjectName(QStringLiteral("backupCommands"));
    CActionCollection& a = frame.Actions();
    a.SetHandler(BackupCommand, [this] { Backup(); });
    a.SetHandler(RestoreCommand, [this] { Restore(); });
}

// Without options every field keeps the default of CBackupSettings.
CBackupSettings CBackupCommands::Settings() const {
    CBackupSettings settings;
    if (const COptionsSheet* options = m_window.Services().Options) {
        settings.maxBackups = options->MaxBackups;
        settings.backupToMethod = options->BackupToMethod;
        settings.backupStaticPath = options->BackupStaticPath;
    }
    return settings;
}

// An empty function means no resolver. The lambda keeps the resolver's pointer, so the resolver
// must outlive the returned function.
CBackupRestore::PathResolver CBackupCommands::Resolver() const {
    if (const CPortablePathResolver* resolver = m_window.Services().PortablePaths)
        return [resolver](const QString& path) { return resolver->Resolve(path); };
    return {};
}

bool CBackupCommands::Backup() {
    IPrompter* prompter = m_window.Services().Prompter;
    if (!prompter)
        return false;
    CFrameBackupDocument document(m_window.Document(), m_documents);
    CBackupRestore backup(document, Settings(), Resolver());
    const bool made = backup.BackupCommand(*prompter);
    // A save before the backup clears the modified mark.
    m_window.UpdateTitle();
    return made;
}

std::optional<RestoreOutcome> CBackupCommands::Restore() {
    IPrompter* prompter = m_window.Services().Prompter;
    if (!prompter)
        return std::nullopt;
    CFrameBackupDocument document(m_window.Document(), m_documents);
    CBackupRestore restore(document, Settings(), Resolver());
    // When set, the test function m_candidates replaces the search of the default documents folder
    // and the program's folder.
    std::vector<CBackupFolder> folders =
        m_candidates ? m_candidates()
                     : restore.RestoreCandidates(CBackupRestore::DefaultDocumentsFolder(),
                                                 QCoreApplication::applicationDirPath());
    CRestoreDialog dialog(std::move(folders), m_window.Services().Files, m_window.Services().Store,
                          m_window.Widget());
    RunDialog(dialog, m_hook);
    // Cancel or closing the window gives nullopt, and nothing is restored.
    if (dialog.result() != QDialog::Accepted)
        return std::nullopt;
    return restore.Restore(dialog.BackupPath(), dialog.OriginalPath(), *prompter);
}
