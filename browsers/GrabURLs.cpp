/*
 * Collects URL and title pairs into one list kept one item per URL, ticked only when the bookmark
 * index does not already hold the URL. GrabAll fills it from three sources in turn: the tabs
 * reached through the browsers' automation, every tab the add-on reports, then each classified
 * browser window from the topmost down. Add keeps the place an URL first took, while a later
 * source's item replaces its title and tick. GrabFromWindow matches windows to the add-on's active
 * pages by title, and those pages are fetched lazily and cached.
 */
#include "browsers/GrabURLs.h"

#include "browsers/BrowserWindowList.h"
#include "browsers/KeyboardFocus.h"
#include "store/BookmarkUrls.h"

CGrabURLs::CGrabURLs(const CBookmarkUrls* index, IBrowserPageSource* pages,
                     IBrowserWindowSource* windows)
    : m_index(index), m_pages(pages), m_windows(windows) {}

CGrabURLs::~CGrabURLs() = default;

std::optional<CGrabURLs::Item> CGrabURLs::MakeItem(const QString& url, const QString& title) const {
    if (url.isEmpty())
        return std::nullopt;
    Item item;
    item.Url = url;
    item.Title = title;
    // A null index counts as nothing bookmarked, so every item starts ticked.
    item.Chosen = !(m_index && m_index->Lookup(url));
    return item;
}

// Example: adding A, then B, then A again with a new title leaves [A with the new title, B], and
// m_positions still maps A to 0.
void CGrabURLs::Add(const Item& item) {
    const auto found = m_positions.constFind(item.Url);
    if (found != m_positions.constEnd()) {
        m_items[*found] = item;
        return;
    }
    m_positions.insert(item.Url, m_items.size());
    m_items.push_back(item);
}

bool CGrabURLs::AddMade(const QString& url, const QString& title) {
    const std::optional<Item> item = MakeItem(url, title);
    if (item)
        Add(*item);
    return item.has_value();
}

// The first answer is cached and returned by every later call on this object; Clear does not reset
// the cache. A null page source gives an empty list.
const std::vector<SBrowserPage>& CGrabURLs::ActivePages() const {
    if (!m_activePages)
        m_activePages = m_pages ? m_pages->ActivePages() : std::vector<SBrowserPage>();
    return *m_activePages;
}

int CGrabURLs::ChosenCount() const {
    int n = 0;
    for (const Item& item : m_items)
        n += item.Chosen ? 1 : 0;
    return n;
}

int CGrabURLs::GrabAll() {
    Clear();
    // Every tab the browsers' automation reaches (none on Linux).
    if (m_windows) {
        for (const SAutomatedBrowser& browser : m_windows->AutomatedBrowsers())
            if (browser.Automation)
                AddMade(browser.Automation->LocationUrl(), browser.Automation->LocationName());
    }
    // Every tab the add-on reports, shown or not.
    if (m_pages) {
        for (const SBrowserPage& page : m_pages->AllPages())
            AddMade(page.Url, page.Title);
    }
    // Then each browser window from the topmost down.
    CBrowserWindowList list(m_windows);
    // A window of any browser kind is examined here; an URL already met replaces the earlier item
    // in place.
    for (CBrowserData* window = list.First(); window; window = list.Next()) {
        if (const std::optional<Item> item = GrabFromWindow(*window))
            Add(*item);
    }
    return Count();
}

std::optional<CGrabURLs::Item> CGrabURLs::GrabFromWindow(const CBrowserData& window) const {
    // Windows found through automation give their tab directly. The other listed browser kinds
    // fall through to the add-on match below, and None or any other kind gives nothing.
    switch (window.Kind) {
    case BrowserKind::InternetExplorer:
    case BrowserKind::OtherAutomated:
        if (!window.Automation)
            return std::nullopt;
        return MakeItem(window.Automation->LocationUrl(), window.Automation->LocationName());
    case BrowserKind::NetscapeBrowser8:
    case BrowserKind::Netscape7:
    case BrowserKind::Opera:
    case BrowserKind::NetCaptor:
    case BrowserKind::Mozilla:
    case BrowserKind::Firefox:
    case BrowserKind::Chrome:
    case BrowserKind::PaleMoon:
        break;
    default:
        return std::nullopt;
    }
    // The browsers' own ways (DDE, the address field's window) do not exist on Linux: the
    // window's page is the active tab the add-on reports for a window of the same title.
    if (!m_pages || window.Title.isEmpty())
        return std::nullopt;
    const std::vector<const SBrowserPage*> shown = PagesOfWindowTitle(ActivePages(), window.Title);
    // Only the first match is taken, so when several tabs share the window title, the order of
    // ActivePages decides.
    if (!shown.empty())
        return MakeItem(shown.front()->Url, shown.front()->Title);
    return std::nullopt;
}
