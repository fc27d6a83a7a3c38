/*
 * Each request builds a fresh CGrabURLs collection from the services and fills it from browser
 * pages, URLs found in text, given pairs or one item. It then hands the collection to Offer. Offer
 * ticks a lone item and goes straight to the add-bookmark dialog, or runs the chooser for several,
 * and keeps the collection in m_last. Only AddFromBrowsers may hand its collection to a chooser
 * that is already open, or stop with message 254 when nothing was collected.
 */
#include "browsers/AddBookmarkRequests.h"

#include "browsers/BrowserWindowList.h"
#include "common/ObxUri.h"
#include "common/Prompter.h"
#include "common/StringTable.h"

QString CAddBookmarkRequests::AddOnPage() {
    return QStringLiteral("https://www.ombrix.com/tessel/addon/");
}

// A null pages argument falls back to m_services.Pages, so the text, pair and single-item requests
// read pages from the same source as the browser request.
std::unique_ptr<CGrabURLs> CAddBookmarkRequests::NewCollection(IBrowserPageSource* pages) const {
    return std::make_unique<CGrabURLs>(m_services.Index, pages ? pages : m_services.Pages,
                                       m_services.Windows);
}

bool CAddBookmarkRequests::AddFromBrowsers(bool all) {
    return AddFromBrowsers(all, m_services.Pages);
}

bool CAddBookmarkRequests::AddFromBrowsers(bool all, IBrowserPageSource* pages) {
    std::unique_ptr<CGrabURLs> urls = NewCollection(pages);
    if (all) {
        urls->GrabAll();
    } else {
        CBrowserWindowList list(m_services.Windows);
        bool browserWindowSeen = false;
        // Windows are tried in the order the list gives them; only the first one that yields an
        // item is added.
        for (CBrowserData* window = list.First(); window; window = list.Next()) {
            browserWindowSeen = true;
            if (const auto item = urls->GrabFromWindow(*window)) {
                urls->Add(*item);
                break;
            }
        }
        // No browser window is seen at all (a browser on Wayland, or one without windows): the
        // add-on's focused window stands for the topmost one.
        if (!browserWindowSeen) {
            for (const SBrowserPage& page : urls->ActivePages()) {
                if (page.Focused && urls->AddMade(page.Url, page.Title))
                    break;
            }
        }
        // Neither the topmost window nor the focused page gave an item: the pages of all browsers
        // are taken instead, so the active request falls back to the whole set.
        if (urls->Count() == 0)
            urls->GrabAll();
    }
    // An open chooser takes the collection over; this request then returns false and offers
    // nothing itself.
    if (m_services.Ui && m_services.Ui->ChooserTakesOver(urls))
        return false;
    if (urls->Count() == 0) {
        if (m_services.Prompter)
            m_services.Prompter->AskText(StringTable::Text(kNoBrowserPage) + AddOnPage(),
                                         PromptButtons::Ok, PromptIcon::Information);
        return false;
    }
    return Offer(std::move(urls));
}

bool CAddBookmarkRequests::AddUrlsFromText(const QString& text) {
    std::unique_ptr<CGrabURLs> urls = NewCollection();
    for (const Obx::Uri& uri : Obx::Uri::FindUris(Obx::String(text), true))
        urls->AddMade(uri.Text().ToQString(), QString());
    if (urls->Count() == 0) {
        if (m_services.Prompter)
            m_services.Prompter->Ask(kCouldNotAdd, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    // Offer's result is not passed on, so a cancelled chooser still returns true.
    Offer(std::move(urls));
    return true;
}

bool CAddBookmarkRequests::AddUrlPairs(const std::vector<UrlListText::Pair>& pairs) {
    std::unique_ptr<CGrabURLs> urls = NewCollection();
    for (const UrlListText::Pair& pair : pairs)
        urls->AddMade(pair.url.trimmed(), pair.title.trimmed());
    if (m_services.Ui)
        m_services.Ui->BringToFront();
    Offer(std::move(urls));
    return true;
}

bool CAddBookmarkRequests::AddOne(const QString& url, const QString& title) {
    std::unique_ptr<CGrabURLs> urls = NewCollection();
    if (!urls->AddMade(url, title))
        return false;
    return Offer(std::move(urls));
}

bool CAddBookmarkRequests::Offer(std::unique_ptr<CGrabURLs> urls) {
    // The collection lives for this request only (a request made while the dialogs are open
    // gets its own), and is kept afterwards for a look at what was offered.
    if (urls->Count() == 1) {
        urls->Items().front().Chosen = true;
        if (m_services.Ui)
            m_services.Ui->AddChosen(*urls);
    } else if (m_services.Ui && m_services.Ui->ChooseUrls(urls) && urls->ChosenCount() > 0) {
        m_services.Ui->AddChosen(*urls);
    }
    m_last = std::move(urls);
    return true;
}
