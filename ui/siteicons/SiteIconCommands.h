#pragma once

#include "siteicons/SiteIconFetchJob.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CWindowContext;
class CFolder;

// "Get site icons" (33700): the site icons of the bookmarks of the current folder and its
// subfolders, fetched from the web on a worker while a progress dialog over the window counts
// the sites and offers Cancel; each site is contacted once (SiteIconFetchJob). Refused with a
// message while "Get site icons from the web" is off in Options. The lists show the new icons
// when the run ends.
class CSiteIconCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int kGetSiteIcons = 33700;

    // What runs on the worker: SiteIconFetchJob::Run unless a test gives another.
    using RunFunction = std::function<SSiteIconFetchResult(
        const QStringList& pages, const std::atomic<bool>* cancel,
        const std::function<void(int, int)>& progress)>;

    explicit CSiteIconCommands(CWindowContext& frame, RunFunction run = {});
    ~CSiteIconCommands() override;

    // The addresses of the folder's bookmarks and its subfolders', in tree order.
    static QStringList PagesOf(const CFolder* folder);
    // Starts fetching for the folder; false (after saying why) when it cannot start. The window
    // ending meanwhile cancels the run and waits for its worker.
    bool GetSiteIcons(CFolder* folder);
    bool Running() const { return m_running; }
    QProgressDialog* Dialog() const { return m_dialog; }

Q_SIGNALS:
    // A run ended (after the lists were told of the new icons).
    void Finished(const SSiteIconFetchResult& result);

private:
    CWindowContext& m_window;
    RunFunction m_run;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QPointer<QProgressDialog> m_dialog;
    bool m_running = false;
    // Joined before the next run and by the destructor, so this object outlives it.
    std::thread m_worker;
};
