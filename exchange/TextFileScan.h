#pragma once

#include "exchange/ImportExportBookmarks.h"
#include "webcheck/ThreadJob.h"
#include "webcheck/WebPageFetcher.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

class CFolder;
class IPrompter;

// What the text-file scan fetches from each page it finds (bits of the fetch choices).
namespace TextScanFetch {
inline constexpr int Title = 1;
inline constexpr int Description = 2;
} // namespace TextScanFetch

// Scans a text file for web addresses on a thread of its own: every token (split at spaces
// and tabs) that is a URL, or begins with "www.", is an address; each distinct address (exact
// text, letter case included) becomes one UrlInfo, optionally with the page's title and
// description fetched. The results are kept in order under a lock, because the owner reads
// them while the thread appends.
//
// The thread reports through its notifier what the registered message
// "Ombrix::Tessel::CImportTextFileThread::IDM_EVENT" carries: the event number (0 a new address
// was found, before its page is fetched; 1 the entry has been stored; 2 the scan has ended: file
// finished, stopped, or not opened) and a copy of the entry (empty for 2).
//
// The owner keeps the job (no auto-delete); deleting it stops the scan and waits for it.
class CImportTextFileThread : public CThreadJob {
public:
    using UrlInfo = CImportExportBookmarks::UrlInfo;
    using EventHandler = std::function<void(int event, const UrlInfo& info)>;
    static constexpr int EventFound = 0;
    static constexpr int EventStored = 1;
    static constexpr int EventEnded = 2;
    static const char* const EventMessageName;

    CImportTextFileThread();
    ~CImportTextFileThread() override;

    // Set before Start.
    void SetPath(const QString& path) { m_path = path; }
    const QString& Path() const { return m_path; }
    void SetFetchChoices(int bits) { m_fetch = bits; }
    int FetchChoices() const { return m_fetch; }
    void SetFetchOptions(const CWebFetchOptions& options) { m_fetchOptions = options; }
    // Runs on the notifier's thread for every event.
    void SetEventHandler(EventHandler handler) { m_handler = std::move(handler); }

    // A copy of the results in the order found.
    QList<UrlInfo> Results() const;
    qsizetype ResultCount() const;

    // The platform's URL test: a scheme name (a letter, then letters, digits, "+", "-" or ".",
    // at least two characters, so that a drive letter is not one), a colon and more.
    static bool IsUrl(const QString& text);

    // One token of the scan (runs on the scan thread; public for tests).
    void ScanToken(QString token);

protected:
    int Run() override;

private:
    void Notify(int event, const UrlInfo& info);

    QString m_path;
    int m_fetch = TextScanFetch::Title;
    CWebFetchOptions m_fetchOptions;
    EventHandler m_handler;
    mutable std::mutex m_resultLock; // the result array's critical section
    QList<UrlInfo> m_results;
    QSet<QString> m_seen; // the scan thread's own copy of the result URLs, for the look-up
};

// What the "Import text file" dialog (dialog 322) shows; the widgets implement it.
class IImportTextFileView {
public:
    virtual ~IImportTextFileView() = default;
    virtual void SetStartEnabled(bool on) = 0;
    virtual void SetStopEnabled(bool on) = 0;
    virtual void SetImportEnabled(bool on) = 0;
    virtual void SetProgressVisible(bool on) = 0; // "Reading file..."
    virtual void ClearList() = 0;
    // Appends a line to the list (icon 0, or -1 for none) and scrolls it into view.
    virtual void AppendListLine(const QString& text, int icon) = 0;
};

// The logic of the "Import text file" dialog, without its widgets: Start, Stop, the scan's
// events and the final import. Lives on the user-interface thread; the notifier delivers the
// scan's events there.
class CTextFileImport {
public:
    CTextFileImport(IImportTextFileView& view, IPrompter& prompter, INotifier& notifier,
                    CFolder* folder, CWebFetchOptions fetchOptions = {});
    // Closing the dialog stops the scan and waits for it.
    ~CTextFileImport();
    CTextFileImport(const CTextFileImport&) = delete;
    CTextFileImport& operator=(const CTextFileImport&) = delete;

    // The initial state: Stop and Import disabled, progress hidden.
    void OnInit();
    // The destination folder's path, root included.
    QString DestinationText() const;
    // "&Start": the file must exist (else message 138 and false); empties the list, switches
    // the buttons and starts the scan.
    bool OnStart(const QString& path, bool fetchTitle, bool fetchDescription);
    // "St&op": asks the scan to stop.
    void OnStop();
    // The scan's events (through the notifier).
    void OnEvent(int event, const CImportTextFileThread::UrlInfo& info);
    // "Import": adds every result to the folder; true when at least one bookmark was added.
    bool OnImport(CImportExportBookmarks& io);
    // Closing: stops the scan and waits for it.
    void OnClose();

    const CImportTextFileThread& Job() const { return m_job; }
    bool Scanning() const { return m_scanning; }

private:
    IImportTextFileView& m_view;
    IPrompter& m_prompter;
    INotifier& m_notifier;
    CFolder* m_folder;
    CImportTextFileThread m_job;
    bool m_scanning = false;
    // Handlers queued for this object find out through this whether it still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
