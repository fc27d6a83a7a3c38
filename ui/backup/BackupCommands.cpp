#include "ui/backup/BackupCommands.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "store/RodoRuveDoc.h"
#include "ui/DocumentCommands.h"
#include "ui/WindowContext.h"
#include "ui/backup/RestoreDlg.h"
#include "ui/commands/ActionCollection.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The open document as the restore sees it: reset and open go through the window's document
// commands, so that the panes, the title and the recent file list follow.
class CFrameBackupDocument final : public IBackupDocument {
public:
    CFrameBackupDocument(CRodoRuveDoc& doc, CDocumentCommands* documents)
        : m_documents(documents), m_doc(doc) {}

    QString PathName() const override { return m_doc.PathName(); }
    bool IsModified() const override { return m_doc.IsModified(); }
    bool SaveToPath() override { return m_doc.SaveToPath(); }
    bool SaveModified() override { return m_doc.SaveModified(); }
    void ResetToEmpty() override {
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
    CRodoRuveDoc& m_doc;
};

} // namespace

CBackupCommands::CBackupCommands(CWindowContext& frame) : QObject(frame.Widget()), m_frame(frame) {
    setObjectName(QStringLiteral("backupCommands"));
    CActionCollection& a = frame.Actions();
    a.SetHandler(BackupCommand, [this] { Backup(); });
    a.SetHandler(RestoreCommand, [this] { Restore(); });
}

CBackupSettings CBackupCommands::Settings() const {
    CBackupSettings settings;
    if (const COptionsSheet* options = m_frame.Services().Options) {
        settings.maxBackups = options->MaxBackups;
        settings.backupToMethod = options->BackupToMethod;
        settings.backupStaticPath = options->BackupStaticPath;
    }
    return settings;
}

CBackupRestore::PathResolver CBackupCommands::Resolver() const {
    if (const CPortablePathResolver* resolver = m_frame.Services().PortablePaths)
        return [resolver](const QString& path) { return resolver->Resolve(path); };
    return {};
}

bool CBackupCommands::Backup() {
    IPrompter* prompter = m_frame.Services().Prompter;
    if (!prompter)
        return false;
    CFrameBackupDocument document(m_frame.Document(), m_documents);
    CBackupRestore backup(document, Settings(), Resolver());
    const bool made = backup.BackupCommand(*prompter);
    // A save before the backup clears the modified mark.
    m_frame.UpdateTitle();
    return made;
}

std::optional<RestoreOutcome> CBackupCommands::Restore() {
    IPrompter* prompter = m_frame.Services().Prompter;
    if (!prompter)
        return std::nullopt;
    CFrameBackupDocument document(m_frame.Document(), m_documents);
    CBackupRestore restore(document, Settings(), Resolver());
    std::vector<CBackupFolder> folders =
        m_candidates ? m_candidates()
                     : restore.RestoreCandidates(CBackupRestore::DefaultDocumentsFolder(),
                                                 QCoreApplication::applicationDirPath());
    CRestoreDlg dialog(std::move(folders), m_frame.Services().Files, m_frame.Services().Store,
                       m_frame.Widget());
    RunQzDialog(dialog, m_hook);
    if (dialog.result() != QDialog::Accepted)
        return std::nullopt;
    return restore.Restore(dialog.BackupPath(), dialog.OriginalPath(), *prompter);
}
