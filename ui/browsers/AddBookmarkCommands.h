#pragma once

#include "app/UrlListText.h"
#include "browsers/AddBookmarkRequests.h"
#include "common/CommandIds.h"
#include "ui/browsers/GrabURLsDialog.h"
#include "ui/properties/AddBookmarkSheet.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class CAddBookmarkDialog;
class CMarksCommands;
class CWindowContext;
class IBrowserWindowSource;
class QProgressDialog;

// Adding bookmarks in the main window: the commands 33175 "Add bookmark from the active
// browser", 33176 "from all open browsers", 33416 "Add document bookmark" and 33417 "Add folder
// bookmark", the pages handed over by the add-URLs command and text pasted into a pane. The
// requests run in the core (CAddBookmarkRequests); this class shows their dialogs.
class CAddBookmarkCommands final : public QObject, public IAddBookmarkUi {
    Q_OBJECT
public:
    static constexpr int kAddFromAllBrowsers = Cmd::AddFromAllBrowsers;
    static constexpr int kAddDocumentBookmark = Cmd::AddDocumentBookmark;
    static constexpr int kAddFolderBookmark = Cmd::AddFolderBookmark;

    // The duplicate URL warning goes through the marks commands (none: no warning).
    CAddBookmarkCommands(CWindowContext& frame, CMarksCommands* marks);
    ~CAddBookmarkCommands() override;

    CAddBookmarkRequests& Requests() { return m_requests; }
    // The bookmark sheet the add-bookmark dialog embeds (the plain name and URL sheet until
    // another is set).
    void SetSheetFactory(AddBookmarkSheetFactory factory) { m_sheets = std::move(factory); }
    // How the modal dialogs run (tests replace it to act on the open dialog): the default
    // opens them and waits.
    std::function<bool(CGrabURLsDialog&)> RunChooser;
    std::function<void(CAddBookmarkDialog&)> RunAddDialog;

    // How long the browsers may take to answer before a progress window with Cancel shows.
    static constexpr int kProgressDelayMs = 300;
    // "Add bookmark from the active browser" (all = false) or "from all open browsers". When
    // the page source needs a round trip to the browsers, they are asked on a worker thread
    // while the window keeps running; the request goes on once their answers are in (nothing
    // happens when the progress window was cancelled). A request made meanwhile brings the
    // progress window forward.
    void AddFromBrowsers(bool all);
    // Whether the browsers are being asked now, and the progress window once it shows.
    bool BrowserQueryRunning() const { return m_query != nullptr; }
    QProgressDialog* BrowserQueryProgress() const;

    // The pages of the add-URLs command: offered as soon as the event loop runs again, so that
    // the sender of the hand-over gets its answer before the dialogs open.
    void AddUrlsLater(const std::vector<UrlListText::Pair>& pairs);
    // Text pasted into a pane: its URLs are offered; false (message 139) without any.
    bool AddUrlsFromText(const QString& text);

    // The chooser over a collection of the caller's own (a long pasted list), run as
    // RunChooser runs it: false on Cancel; OK has written the ticks. Pages of the browsers
    // arriving meanwhile do not replace it.
    bool ChooseOwn(CGrabURLs& urls);

    // The chooser while it is open.
    CGrabURLsDialog* OpenChooser() const { return m_chooser; }

    // IAddBookmarkUi
    void BringToFront() override;
    bool ChooserTakesOver(std::unique_ptr<CGrabURLs>& urls) override;
    bool ChooseUrls(std::unique_ptr<CGrabURLs>& urls) override;
    void AddChosen(CGrabURLs& urls) override;

private:
    struct SBrowserQuery;

    void Register();
    void ShowQueryProgress();
    void BrowserQueryDone();
    void CancelBrowserQuery();
    void EndBrowserQuery();
    // The icons of the tabs the browsers answered with, into the site icon cache.
    void KeepTabIcons(const SBrowserPageLists& lists);
    void UpdateServices();
    void AddFileBookmark(bool folder);

    CWindowContext& m_window;
    CMarksCommands* m_marks = nullptr;
    CAddBookmarkRequests m_requests;
    AddBookmarkSheetFactory m_sheets;
    std::unique_ptr<IBrowserWindowSource> m_ownWindows;
    QPointer<CGrabURLsDialog> m_chooser;
    std::unique_ptr<SBrowserQuery> m_query;
    std::unique_ptr<CBrowserPageSnapshot> m_answers;
};
