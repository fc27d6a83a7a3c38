#include "ui/browsersync/BrowserSyncCommands.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "backup/BackupRestore.h"
#include "platform/BridgeBookmarkLink.h"
#include "platform/InstanceChannel.h"
#include "store/RodoRuveDoc.h"
#include "store/RodoRuveFolder.h"
#include "sync/BrowserSyncer.h"
#include "sync/MirrorExport.h"
#include "ui/WindowContext.h"
#include "ui/browsersync/SyncPairDlg.h"
#include "ui/browsersync/SyncPairsPage.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/LeftView.h"
#include "ui/seams/SignInControl.h"

#include <QDateTime>
#include <QDir>

using namespace BrowserSync;

CBrowserSyncCommands::CBrowserSyncCommands(CWindowContext& frame, ISignInControl* signIn,
                                           QString pairsFile,
                                           std::unique_ptr<IBrowserBookmarkLink> link)
    : QObject(frame.Widget()), m_frame(frame), m_signInControl(signIn), m_link(std::move(link)) {
    setObjectName(QStringLiteral("browserSyncCommands"));
    if (!m_link)
        m_link = std::make_unique<CBridgeBookmarkLink>(InstanceChannel::Folder());
    CBrowserSyncer::Services services;
    services.canSync = [this] { return CanSync(); };
    services.backup = [this](const SPair& pair, const CBrowserMirror& mirror) {
        return Backup(pair, mirror);
    };
    // What a browser changed is saved soon, as the user's own edits are by the automatic save.
    m_save.setSingleShot(true);
    m_save.setInterval(500);
    connect(&m_save, &QTimer::timeout, this, [this] { m_frame.Document().AutoSave(); });
    services.documentChanged = [this] { m_save.start(); };
    m_syncer = std::make_unique<CBrowserSyncer>(m_frame.Document(), *m_link, std::move(pairsFile),
                                                services);
    if (m_signInControl)
        m_signIn = m_signInControl->WatchState([this] { m_syncer->CatchUp(); });

    if (QWidget* pane = m_frame.LeftView()) {
        const auto folder = [this]() -> CRodoRuveFolder* {
            return m_frame.LeftView() ? m_frame.LeftView()->CommandFolder() : nullptr;
        };
        m_frame.PaneCommands().SetHandler(
            pane, SyncWithBrowser, [this, folder] { SyncFolder(folder()); },
            [this, folder] {
                const CRodoRuveFolder* f = folder();
                CRodoRuveDoc& doc = m_frame.Document();
                return CCommandState{f && f != &doc.Trash() && f != &doc.SearchResults(), false};
            });
    }
}

CBrowserSyncCommands::~CBrowserSyncCommands() {
    m_syncer.reset();
    m_link.reset();
}

bool CBrowserSyncCommands::CanSync() const {
    const CRodoRuveDoc& doc = m_frame.Document();
    if (!doc.IsProtected())
        return true;
    return m_signInControl && m_signInControl->SignedInKey() != nullptr;
}

bool CBrowserSyncCommands::Backup(const SPair& pair, const CBrowserMirror& mirror) {
    CRodoRuveDoc& doc = m_frame.Document();
    CBackupSettings settings;
    if (const COptionsSheet* options = m_frame.Services().Options) {
        settings.maxBackups = options->MaxBackups;
        settings.backupToMethod = options->BackupToMethod;
        settings.backupStaticPath = options->BackupStaticPath;
    }
    CBackupRestore::PathResolver resolve;
    if (const CPortablePathResolver* resolver = m_frame.Services().PortablePaths)
        resolve = [resolver](const QString& path) { return resolver->Resolve(path); };
    CBackupRestore backup(doc, settings, resolve);
    // An unsaved document has nothing to back up but its browser side.
    if (!doc.PathName().isEmpty() && !backup.Backup())
        return false;
    QString folder =
        doc.PathName().isEmpty() ? QString() : backup.MakeBackup(doc.PathName()).Folder();
    if (folder.isEmpty())
        return true;
    QDir().mkpath(folder);
    return ExportMirror(mirror, QDir(folder).filePath(MirrorBackupName(
                                    pair.Browser, pair.BrowserPath, QDateTime::currentDateTime())));
}

void CBrowserSyncCommands::SyncFolder(CRodoRuveFolder* folder) {
    if (!folder)
        return;
    CSyncPairDlg dialog(*m_syncer, *folder, m_frame.Widget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_syncer->AddPair(dialog.Choice().Pair());
}

QWidget* CBrowserSyncCommands::MakeOptionsPage(QWidget* parent) {
    return new CSyncPairsPage(*m_syncer, parent);
}
