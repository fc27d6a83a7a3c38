/*
 * Matches the add-on's reported pages to browser windows by title and picks the page the keyboard
 * focus would reach. PagesOfWindowTitle does the matching, and PageWithKeyboardFocus narrows the
 * result with OnlyUrl and FocusedOnes, so that an ambiguous answer gives no page.
 */
#include "browsers/KeyboardFocus.h"

#include "browsers/BrowserWindowList.h"

namespace {

// The one URL the candidates share, else none.
std::optional<SBrowserPage> OnlyUrl(const std::vector<const SBrowserPage*>& candidates) {
    if (candidates.empty())
        return std::nullopt;
    for (const SBrowserPage* page : candidates)
        if (page->Url != candidates.front()->Url)
            return std::nullopt;
    // Pages with the same URL but different titles count as one, and the first of them is
    // returned.
    return *candidates.front();
}

std::vector<const SBrowserPage*> FocusedOnes(const std::vector<const SBrowserPage*>& pages) {
    std::vector<const SBrowserPage*> focused;
    for (const SBrowserPage* page : pages)
        if (page->Focused)
            focused.push_back(page);
    return focused;
}

} // namespace

std::vector<const SBrowserPage*> PagesOfWindowTitle(const std::vector<SBrowserPage>& pages,
                                                    const QString& windowTitle) {
    std::vector<const SBrowserPage*> found;
    if (windowTitle.isEmpty())
        return found;
    for (const SBrowserPage& page : pages)
        if (!page.WindowTitle.isEmpty() && page.WindowTitle == windowTitle)
            found.push_back(&page);
    if (!found.empty())
        return found;
    // Example: a window titled "News - Browser" matches a page reported without a window title
    // whose tab title is "News".
    for (const SBrowserPage& page : pages)
        if (page.WindowTitle.isEmpty() && !page.Title.isEmpty() &&
            windowTitle.startsWith(page.Title))
            found.push_back(&page);
    return found;
}

std::optional<SBrowserPage> PageWithKeyboardFocus(const std::vector<SBrowserPage>& pages,
                                                  const SKeyboardFocus& focus) {
    switch (focus.State) {
    case SKeyboardFocus::Answer::NoWindow:
        return std::nullopt;
    case SKeyboardFocus::Answer::Unknown: {
        std::vector<const SBrowserPage*> all;
        for (const SBrowserPage& page : pages)
            all.push_back(&page);
        // With no window to go by, the Focused marks across every browser decide.
        return OnlyUrl(FocusedOnes(all));
    }
    case SKeyboardFocus::Answer::Window:
        break;
    }
    // Called without the automation flag, an unrecognised window classifies as None, so only
    // windows of known browser classes pass.
    if (ClassifyWindow(focus.Window) == BrowserKind::None)
        return std::nullopt;
    const std::vector<const SBrowserPage*> shown = PagesOfWindowTitle(pages, focus.Window.Title);
    if (std::optional<SBrowserPage> page = OnlyUrl(shown))
        return page;
    // When the matching pages have different URLs, a single URL among those marked focused is
    // accepted.
    return OnlyUrl(FocusedOnes(shown));
}
