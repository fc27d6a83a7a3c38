/*
 * Connects a CBrowserSyncer to the window. The constructor picks the bookmark link and gives the
 * syncer three callbacks: whether syncing may run, how to back up, and when to schedule a save. It
 * also registers the folder pane's sync command. CanSync and Backup are two of those callbacks,
 * SyncFolder runs CSyncPairDialog and adds the chosen pair, and MakeOptionsPage hands the syncer
 * to the pairs page. The syncer is built over the document and *m_link.
 */
#include "ui/browsersync/BrowserSyncCommands.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "backup/BackupRestore.h"
#include "platform/BridgeBookmarkLink.h"
#include "platform/InstanceChannel.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "sync/BrowserSyncer.h"
#include "sync/MirrorExport.h"
#include "ui/WindowContext.h"
#include "ui/browsersync/SyncPairDialog.h"
#include "ui/browsersync/SyncPairsPage.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/FolderTree.h"
#include "ui/seams/SignInControl.h"

#include <QDateTime>
#include <QDir>

using namespace BrowserSync;

CBrowserSyncCommands::CBrowserSyncCommands(CWindowContext& frame, ISignInControl* signIn,
                                           QString pairsFile,
                                           std::unique_ptr<IBrowserBookmarkLink> link)
    : QObject(frame.Widget()), m_window(frame), m_signInControl(signIn), m_link(std::move(link)) {
    setObjectName(QStringLiteral("browserSyncCommands"));
    // With no link given, the bridge link over the instance channel's folder is used.
    if (!m_link)
        m_link = std::make_unique<CBridgeBookmarkLink>(InstanceChannel::Folder());
    CBrowserSyncer::Services services;
    services.canSync = [this] { return CanSync(); };
    services.backup = [this](const SPair& pair, const CBrowserMirror& mirror) {
        return Backup(pair, mirror);
    };
    // What a browser changed is saved soon, as the user's own edits are by the automatic save.
    m_save.setSingleShot(true);
    // Each change restarts the single-shot timer, so a burst of changes ends in one AutoSave half
    // a second after the last one.
    m_save.setInterval(500);
    connect(&m_save, &QTimer::timeout, this, [this] { m_window.Document().AutoSave(); });
    services.documentChanged = [this] { m_save.start(); };
    m_syncer = std::make_unique<CBrowserSyncer>(m_window.Document(), *m_link, std::move(pairsFile),
                                                services);
    if (m_signInControl)
        m_signIn = m_signInControl->WatchState([this] { m_syncer->CatchUp(); });

    if (QWidget* pane = m_window.FolderTree()) {
        // The folder is read from the tree at each use, because the pane's command folder changes.
        const auto folder = [this]() -> CFolder* {
            return m_window.FolderTree() ? m_window.FolderTree()->CommandFolder() : nullptr;
        };
        m_window.PaneCommands().SetHandler(
            pane, SyncWithBrowser, [this, folder] { SyncFolder(folder()); },
            [this, folder] {
                const CFolder* f = folder();
                CBookmarkDocument& doc = m_window.Document();
                // The command is enabled only for a real folder, not for the document's Trash or
                // its search results.
                return CCommandState{f && f != &doc.Trash() && f != &doc.SearchResults(), false};
            });
    }
}

CBrowserSyncCommands::~CBrowserSyncCommands() {
    // The syncer goes first, while the link it works over still exists.
    m_syncer.reset();
    m_link.reset();
}

bool CBrowserSyncCommands::CanSync() const {
    const CBookmarkDocument& doc = m_window.Document();
    // An unprotected document may always sync; a protected one may sync only while a signed-in key
    // is present.
    if (!doc.IsProtected())
        return true;
    return m_signInControl && m_signInControl->SignedInKey() != nullptr;
}

bool CBrowserSyncCommands::Backup(const SPair& pair, const CBrowserMirror& mirror) {
    CBookmarkDocument& doc = m_window.Document();
    CBackupSettings settings;
    // Without an options sheet, the backup uses the default CBackupSettings.
    if (const COptionsSheet* options = m_window.Services().Options) {
        settings.maxBackups = options->MaxBackups;
        settings.backupToMethod = options->BackupToMethod;
        settings.backupStaticPath = options->BackupStaticPath;
    }
    CBackupRestore::PathResolver resolve;
    if (const CPortablePathResolver* resolver = m_window.Services().PortablePaths)
        resolve = [resolver](const QString& path) { return resolver->Resolve(path); };
    CBackupRestore backup(doc, settings, resolve);
    // An unsaved document has nothing to back up but its browser side.
    if (!doc.PathName().isEmpty() && !backup.Backup())
        return false;
    // The mirror goes beside the document's backup, in the folder that MakeBackup names. With no
    // such folder, the backup counts as done without a mirror file.
    QString folder =
        doc.PathName().isEmpty() ? QString() : backup.MakeBackup(doc.PathName()).Folder();
    if (folder.isEmpty())
        return true;
    // mkpath makes sure the folder exists before the export. The file name is built from the
    // browser, its path and the current time.
    QDir().mkpath(folder);
    return ExportMirror(mirror, QDir(folder).filePath(MirrorBackupName(
                                    pair.Browser, pair.BrowserPath, QDateTime::currentDateTime())));
}

void CBrowserSyncCommands::SyncFolder(CFolder* folder) {
    if (!folder)
        return;
    // The pair is added only when the dialog is accepted, with the choice it ended on.
    CSyncPairDialog dialog(*m_syncer, *folder, m_window.Widget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_syncer->AddPair(dialog.Choice().Pair());
}

QWidget* CBrowserSyncCommands::MakeOptionsPage(QWidget* parent) {
    return new CSyncPairsPage(*m_syncer, parent);
}
