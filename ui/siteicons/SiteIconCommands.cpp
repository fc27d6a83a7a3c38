#include "ui/siteicons/SiteIconCommands.h"

#include "app/OptionsSheet.h"
#include "common/Prompter.h"
#include "iconimage/QtIconDecoder.h"
#include "siteicons/SiteIconCache.h"
#include "store/RodoRuveDoc.h"
#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"
#include "ui/MainFrame.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/SiteIcons.h"

#include <QProgressDialog>
#include <QStatusBar>

CSiteIconCommands::CSiteIconCommands(CMainFrame& frame, RunFunction run)
    : QObject(&frame), m_frame(frame), m_run(std::move(run)) {
    setObjectName(QStringLiteral("siteIconCommands"));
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
    frame.Actions().SetHandler(
        kGetSiteIcons, [this] { GetSiteIcons(m_frame.Document().CurrentFolder()); },
        [this] {
            CCommandState state;
            CRodoRuveFolder* folder = m_frame.Document().CurrentFolder();
            state.Enabled = !m_running && folder && m_frame.Services().SiteIcons &&
                            m_frame.Services().SiteIcons->Cache();
            return state;
        });
}

CSiteIconCommands::~CSiteIconCommands() {
    if (m_cancel)
        m_cancel->store(true);
    if (m_worker.joinable())
        m_worker.join();
}

CSiteIconCommands* CSiteIconCommands::Of(const CMainFrame& frame) {
    return frame.findChild<CSiteIconCommands*>(QStringLiteral("siteIconCommands"),
                                               Qt::FindDirectChildrenOnly);
}

QStringList CSiteIconCommands::PagesOf(const CRodoRuveFolder* folder) {
    QStringList pages;
    if (!folder)
        return pages;
    for (const CRodoRuveItem* bookmark : folder->Bookmarks)
        pages.append(bookmark->Url());
    for (const CRodoRuveFolder* sub : folder->Folders)
        pages.append(PagesOf(sub));
    return pages;
}

bool CSiteIconCommands::GetSiteIcons(CRodoRuveFolder* folder) {
    if (m_running || !folder)
        return false;
    const COptionsSheet* options = m_frame.Services().Options;
    if (options && !options->SiteIconsFromWeb) {
        if (IPrompter* prompter = m_frame.Services().Prompter)
            prompter->AskText(tr("Site icons are not fetched from the web: \"Get site icons from "
                                 "the web\" is off in Options."),
                              PromptButtons::Ok, PromptIcon::Information);
        return false;
    }
    const QStringList pages = PagesOf(folder);
    if (m_worker.joinable())
        m_worker.join(); // the last run's worker, which has ended
    m_running = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_dialog = new QProgressDialog(tr("Getting the site icons of \"%1\"...").arg(folder->Name),
                                   tr("Cancel"), 0, 0, &m_frame);
    m_dialog->setObjectName(QStringLiteral("siteIconProgress"));
    m_dialog->setWindowTitle(tr("Get Site Icons"));
    m_dialog->setAccessibleName(tr("Getting site icons"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(300);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    const auto cancel = m_cancel;
    connect(m_dialog, &QProgressDialog::canceled, this, [cancel] { cancel->store(true); });
    QPointer<CSiteIconCommands> self(this);
    QPointer<QProgressDialog> dialog(m_dialog);
    const RunFunction run = m_run;
    m_worker = std::thread([self, dialog, run, pages, cancel] {
        const auto progress = [dialog](int done, int total) {
            QMetaObject::invokeMethod(
                dialog.data(),
                [dialog, done, total] {
                    if (!dialog)
                        return;
                    dialog->setMaximum(total);
                    dialog->setValue(done);
                },
                Qt::QueuedConnection);
        };
        const SSiteIconFetchResult result = run(pages, cancel.get(), progress);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, result] {
                if (!self)
                    return;
                self->m_running = false;
                if (self->m_dialog)
                    self->m_dialog->deleteLater();
                if (CSiteIcons* icons = self->m_frame.Services().SiteIcons)
                    icons->NoteStored();
                const QString count =
                    result.Stored == 1 ? tr("1 new icon") : tr("%1 new icons").arg(result.Stored);
                if (QStatusBar* bar = self->m_frame.statusBar())
                    bar->showMessage(result.Cancelled
                                         ? tr("Getting site icons was cancelled: %1.").arg(count)
                                         : tr("Site icons: %1.").arg(count),
                                     10000);
                Q_EMIT self->Finished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}
