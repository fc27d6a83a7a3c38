/*
 * Runs the "Get site icons" command. The constructor registers its handler and enabled state.
 * GetSiteIcons gathers the addresses of a folder tree and starts the run function on a
 * std::thread, with a window-modal progress dialog. The worker posts its progress and its end back
 * to this object's thread through queued invokeMethod calls. m_running, m_cancel and m_dialog link
 * a run's start to its end: a new run is refused until the queued end clears m_running, and the
 * last thread is joined before a new one is made.
 */
#include "ui/siteicons/SiteIconCommands.h"

#include "app/OptionsSheet.h"
#include "common/Prompter.h"
#include "iconimage/QtIconDecoder.h"
#include "siteicons/SiteIconCache.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/SiteIcons.h"

#include <QProgressDialog>

CSiteIconCommands::CSiteIconCommands(CWindowContext& frame, RunFunction run)
    : QObject(frame.Widget()), m_window(frame), m_run(std::move(run)) {
    setObjectName(QStringLiteral("siteIconCommands"));
    // Without a given run function, the default holds a share of the site icons cache taken at
    // construction, so the cache stays alive while a worker uses it; with no service or no cache
    // it returns an empty result at once.
    if (!m_run) {
        CSiteIcons* icons = frame.Services().SiteIcons;
        std::shared_ptr<CSiteIconCache> cache = icons ? icons->SharedCache() : nullptr;
        m_run = [cache](const QStringList& pages, const std::atomic<bool>* cancel,
                        const std::function<void(int, int)>& progress) {
            if (!cache)
                return SSiteIconFetchResult{};
            const CQtIconDecoder decoder;
            return SiteIconFetchJob::Run(pages, decoder, *cache, {}, cancel, progress);
        };
    }
    // The command acts on the document's current folder. It is enabled only while no run is going,
    // a folder is current and the site icons service has a cache.
    frame.Actions().SetHandler(
        kGetSiteIcons, [this] { GetSiteIcons(m_window.Document().CurrentFolder()); },
        [this] {
            CCommandState state;
            CFolder* folder = m_window.Document().CurrentFolder();
            state.Enabled = !m_running && folder && m_window.Services().SiteIcons &&
                            m_window.Services().SiteIcons->Cache();
            return state;
        });
}

CSiteIconCommands::~CSiteIconCommands() {
    // The flag asks a running fetch to stop early, and the join then waits for it, so the worker's
    // captured this stays valid as long as the thread runs.
    if (m_cancel)
        m_cancel->store(true);
    if (m_worker.joinable())
        m_worker.join();
}

// Depth first, each folder's own bookmarks before its subfolders': folder A holding bookmark a1
// and subfolder B with b1 gives [a1, b1]. Duplicates and empty addresses are kept.
QStringList CSiteIconCommands::PagesOf(const CFolder* folder) {
    QStringList pages;
    if (!folder)
        return pages;
    for (const CBookmark* bookmark : folder->Bookmarks)
        pages.append(bookmark->Url());
    for (const CFolder* sub : folder->Folders)
        pages.append(PagesOf(sub));
    return pages;
}

bool CSiteIconCommands::GetSiteIcons(CFolder* folder) {
    // A call during a run returns false without a message.
    if (m_running || !folder)
        return false;
    const COptionsSheet* options = m_window.Services().Options;
    // With no options object the setting is not checked and the fetch goes ahead.
    if (options && !options->SiteIconsFromWeb) {
        if (IPrompter* prompter = m_window.Services().Prompter)
            prompter->AskText(tr("Site icons are not fetched from the web: \"Get site icons from "
                                 "the web\" is off in Options."),
                              PromptButtons::Ok, PromptIcon::Information);
        return false;
    }
    const QStringList pages = PagesOf(folder);
    // Assigning to a still-joinable std::thread would call std::terminate. m_running is false
    // here, so the old worker has already posted its end and only has to return.
    if (m_worker.joinable())
        m_worker.join(); // the last run's worker, which has ended
    m_running = true;
    // Each run gets a fresh flag. The worker and the Cancel slot hold their own shares, so an old
    // run never sees a new run's flag.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    // A 0..0 range shows a busy bar until the first progress report sets the maximum. With auto
    // close and reset off, reaching the maximum leaves the dialog up, so only the end handler
    // removes it.
    m_dialog = new QProgressDialog(tr("Getting the site icons of \"%1\"...").arg(folder->Name),
                                   tr("Cancel"), 0, 0, m_window.Widget());
    m_dialog->setObjectName(QStringLiteral("siteIconProgress"));
    m_dialog->setWindowTitle(tr("Get Site Icons"));
    m_dialog->setAccessibleName(tr("Getting site icons"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(300);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    const auto cancel = m_cancel;
    connect(m_dialog, &QProgressDialog::canceled, this, [cancel] { cancel->store(true); });
    // The worker gets its own copy of the run function and never reads the member.
    const RunFunction run = m_run;
    // The worker never outlives this object (the destructor cancels and joins it), so it hands
    // its progress and its end to this object; the dialog is looked at on the window's thread.
    m_worker = std::thread([this, run, pages, cancel] {
        // Called on the worker; each report is posted to this object's thread, and one that
        // arrives after the dialog is gone is dropped by the QPointer check.
        const auto progress = [this](int done, int total) {
            QMetaObject::invokeMethod(
                this,
                [this, done, total] {
                    if (!m_dialog)
                        return;
                    m_dialog->setMaximum(total);
                    m_dialog->setValue(done);
                },
                Qt::QueuedConnection);
        };
        const SSiteIconFetchResult result = run(pages, cancel.get(), progress);
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                // Clearing m_running here, on the window's thread, enables the command again.
                m_running = false;
                if (m_dialog)
                    m_dialog->deleteLater();
                if (CSiteIcons* icons = m_window.Services().SiteIcons)
                    icons->NoteStored();
                // A Stored of 1 gives "1 new icon"; 3 gives "3 new icons".
                const QString count =
                    result.Stored == 1 ? tr("1 new icon") : tr("%1 new icons").arg(result.Stored);
                m_window.Window().ShowStatus(
                    result.Cancelled ? tr("Getting site icons was cancelled: %1.").arg(count)
                                     : tr("Site icons: %1.").arg(count));
                Q_EMIT Finished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}
