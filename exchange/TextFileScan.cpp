#include "exchange/TextFileScan.h"

#include "common/Notifier.h"
#include "common/Prompter.h"
#include "common/RegularFile.h"
#include "common/StringTable.h"
#include "store/Folder.h"

#include <QFile>
#include <QFileInfo>

namespace {

// String-table text shown when the scan ends, formatted with the number of stored entries and then
// the scanned file's path.
constexpr int kUniqueUrlsFoundText = 347;

// fgetws-sized pieces of a line.
constexpr qsizetype kPieceLength = 65535;

// Only ASCII letters, digits, "+", "-" and "." pass, because the checks compare UTF-16 code units
// against fixed ranges; an accented letter ends the scheme test.
bool IsSchemeChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'+' || c == u'-' || c == u'.';
}

} // namespace

const char* const CImportTextFileThread::EventMessageName =
    "Ombrix::Tessel::CImportTextFileThread::IDM_EVENT";

CImportTextFileThread::CImportTextFileThread() = default;

CImportTextFileThread::~CImportTextFileThread() {
    StopAndWait(); // the body uses this object's members
}

// Returns a copy made under the lock, so the caller can walk it while the scan thread keeps
// appending.
QList<CImportTextFileThread::UrlInfo> CImportTextFileThread::Results() const {
    std::lock_guard lock(m_resultLock);
    return m_results;
}

qsizetype CImportTextFileThread::ResultCount() const {
    std::lock_guard lock(m_resultLock);
    return m_results.size();
}

// Worked cases: "ab:x" has its colon at 2 and passes; "C:\x" has its colon at 1 and fails, so it
// is not taken as a drive; "http:" fails because nothing follows the colon.
bool CImportTextFileThread::IsUrl(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    if (colon < 2 || colon + 1 >= text.size())
        return false;
    const QChar first = text[0];
    if (!((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z')))
        return false;
    for (qsizetype i = 1; i < colon; ++i)
        if (!IsSchemeChar(text[i]))
            return false;
    return true;
}

// Nothing is posted unless both a notifier and a handler are set. The handler and the entry are
// captured by value, so the posted call neither reads this object's members nor depends on
// ScanToken's local entry still existing.
void CImportTextFileThread::Notify(int event, const UrlInfo& info) {
    INotifier* notifier = Notifier();
    if (!notifier || !m_handler)
        return;
    notifier->Post([handler = m_handler, event, info] { handler(event, info); });
}

void CImportTextFileThread::ScanToken(QString token) {
    token = token.trimmed();
    if (token.startsWith(QLatin1StringView("www."), Qt::CaseInsensitive))
        token.prepend(QStringLiteral("http://"));
    if (!IsUrl(token))
        return;
    // Only this thread appends, so the look-up and the later append need not be one step.
    if (m_seen.contains(token))
        return;

    UrlInfo info;
    info.Url = token;
    Notify(EventFound, info);

    // The page is fetched only when a fetch bit is set. If the fetch fails, the entry is still
    // stored, with an empty title and description.
    if (m_fetch & (TextScanFetch::Title | TextScanFetch::Description)) {
        CWebPageFetcher fetcher(m_fetchOptions);
        fetcher.SetUrl(token);
        if (fetcher.Fetch()) {
            if (m_fetch & TextScanFetch::Title)
                info.Title = fetcher.Title();
            if (m_fetch & TextScanFetch::Description)
                info.Description = fetcher.Description();
        }
    }

    {
        std::lock_guard lock(m_resultLock);
        m_results.append(info);
    }
    // m_seen is read and written only on the scan thread, so it needs no lock; only m_results,
    // which the owner reads, is guarded.
    m_seen.insert(token);
    Notify(EventStored, info);
}

// The results and the seen set are cleared first, so a job that is started again does not keep
// entries from its earlier scan.
int CImportTextFileThread::Run() {
    {
        std::lock_guard lock(m_resultLock);
        m_results.clear();
    }
    m_seen.clear();

    QByteArray data;
    // If the file cannot be read, the loop is skipped and the end event is the only one posted.
    if (RegularFile::Read(m_path, data)) {
        const QString text = CImportExportBookmarks::TextFromFileData(data);
        // The raw bytes are freed once decoded, because only the text is needed from here on.
        data.clear();
        qsizetype pos = 0;
        while (pos < text.size() && !IsStopRequested()) {
            qsizetype end = text.indexOf(u'\n', pos);
            // The piece includes its newline. A final line without a newline runs to the end of
            // the text.
            end = end < 0 ? text.size() : end + 1;
            // Lines are cut at kPieceLength: a 70000-character line is scanned as pieces of 65535
            // and 4465, and a token lying across the cut becomes two tokens.
            end = std::min(end, pos + kPieceLength);
            const QStringView line = QStringView(text).mid(pos, end - pos);
            pos = end;
            qsizetype start = 0;
            // i runs one past the end, so the last token of a piece is handed on even without a
            // space after it. A trailing CR or LF stays in that token until ScanToken trims it.
            for (qsizetype i = 0; i <= line.size(); ++i) {
                if (i < line.size() && line[i] != u' ' && line[i] != u'\t')
                    continue;
                if (i > start) {
                    // The stop request is checked before each token, so a scan busy fetching pages
                    // ends after the current fetch. The outer loop's condition then ends the scan.
                    if (IsStopRequested())
                        break;
                    ScanToken(line.mid(start, i - start).toString());
                }
                start = i + 1;
            }
        }
    }
    // Posted on every way out (finished, stopped or unreadable), so the dialog always returns to
    // its idle state.
    Notify(EventEnded, UrlInfo());
    return 0;
}

// ---- The dialog's logic ----

CTextFileImport::CTextFileImport(IImportTextFileView& view, IPrompter& prompter,
                                 INotifier& notifier, CFolder* folder,
                                 CWebFetchOptions fetchOptions)
    : m_view(view), m_prompter(prompter), m_notifier(notifier), m_folder(folder) {
    // Fetch options are set once here; the path and the fetch choices are set again on every
    // Start.
    m_job.SetFetchOptions(fetchOptions);
}

CTextFileImport::~CTextFileImport() {
    OnClose();
}

void CTextFileImport::OnInit() {
    m_view.SetStartEnabled(true);
    m_view.SetStopEnabled(false);
    m_view.SetImportEnabled(false);
    m_view.SetProgressVisible(false);
}

QString CTextFileImport::DestinationText() const {
    return m_folder ? m_folder->Path(QStringLiteral("/"), true) : QString();
}

// Refuses while a scan runs, so a second Start cannot reconfigure the job under a live thread.
bool CTextFileImport::OnStart(const QString& path, bool fetchTitle, bool fetchDescription) {
    if (m_scanning)
        return false;
    // On a missing file only the warning is shown; the buttons and the list stay as they were.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        m_prompter.Ask(138, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    m_view.ClearList();
    m_view.SetStartEnabled(false);
    m_view.SetImportEnabled(false);
    m_view.SetStopEnabled(true);
    m_view.SetProgressVisible(true);

    m_job.SetPath(path);
    m_job.SetFetchChoices((fetchTitle ? TextScanFetch::Title : 0) |
                          (fetchDescription ? TextScanFetch::Description : 0));
    m_job.SetNotifier(&m_notifier);
    // The handler holds only a weak reference to m_alive. Once this object is destroyed the shared
    // int dies, lock() yields null, and events still queued for it are dropped.
    std::weak_ptr<int> alive = m_alive;
    m_job.SetEventHandler([this, alive](int event, const CImportTextFileThread::UrlInfo& info) {
        if (alive.lock())
            OnEvent(event, info);
    });
    m_scanning = true;
    m_job.Start();
    return true;
}

// Only a request: the buttons change when the scan's end event arrives.
void CTextFileImport::OnStop() {
    m_job.RequestStop();
}

void CTextFileImport::OnEvent(int event, const CImportTextFileThread::UrlInfo& info) {
    if (event == CImportTextFileThread::EventFound) {
        m_view.AppendListLine(info.Url, 0);
    } else if (event == CImportTextFileThread::EventEnded) {
        m_job.StopAndWait(); // the body is returning: this only waits for the thread to end
        m_scanning = false;
        m_view.SetStartEnabled(true);
        m_view.SetStopEnabled(false);
        m_view.SetProgressVisible(false);
        // Read after the thread has been joined, so the count is final. Import is enabled only
        // when at least one entry exists.
        const qsizetype count = m_job.ResultCount();
        m_view.SetImportEnabled(count > 0);
        m_view.AppendListLine(
            StringTable::Format(kUniqueUrlsFoundText, {QString::number(count), m_job.Path()}), -1);
    }
}

// Imports a copy of the results. Returns true only when the bookmark I/O reports a positive count
// added.
bool CTextFileImport::OnImport(CImportExportBookmarks& io) {
    return io.AddTextFileResults(m_folder, m_job.Results()) > 0;
}

void CTextFileImport::OnClose() {
    m_job.StopAndWait();
    m_scanning = false;
}
