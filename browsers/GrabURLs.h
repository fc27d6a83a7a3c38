#pragma once

#include "browsers/BrowserPageSource.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

class CBookmarkUrls;
class CBrowserData;
class IBrowserWindowSource;

// The URL and title pairs collected for adding, one item per URL. Every source (browsers, the
// add-URLs command, pasted text, a chosen file) fills one collection; the chooser and the
// add-bookmark dialog then work on it.
class CGrabURLs {
public:
    struct Item {
        bool Chosen = false;
        QString Title;
        QString Url;
    };

    // index: the document's URL index (bookmarked URLs start unticked); pages and windows: where
    // the browsers' pages and windows are found. Any may be null.
    explicit CGrabURLs(const CBookmarkUrls* index = nullptr, IBrowserPageSource* pages = nullptr,
                       IBrowserWindowSource* windows = nullptr);
    virtual ~CGrabURLs();
    CGrabURLs(const CGrabURLs&) = default;
    CGrabURLs& operator=(const CGrabURLs&) = default;

    // No item for an empty URL; otherwise ticked exactly when the URL is not bookmarked yet.
    std::optional<Item> MakeItem(const QString& url, const QString& title) const;
    // Stores the item under its URL, replacing an item stored there before (found through an
    // index of the URLs, so collecting n items takes time in proportion to n).
    void Add(const Item& item);
    // MakeItem, then Add; whether an item was made.
    bool AddMade(const QString& url, const QString& title);
    void Clear() {
        m_items.clear();
        m_positions.clear();
    }

    // Clears the collection and fills it from every running browser; the number of items.
    int GrabAll();
    // The item for one browser window, or none.
    std::optional<Item> GrabFromWindow(const CBrowserData& window) const;
    // The active tab of every browser window the page source reaches, focused window first;
    // asked once per collection (each answer is a round trip to every browser's add-on).
    const std::vector<SBrowserPage>& ActivePages() const;

    // The items in the order they are offered. Callers change their ticks only; a URL changed
    // here is no longer found by Add.
    std::vector<Item>& Items() { return m_items; }
    const std::vector<Item>& Items() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    int ChosenCount() const;

    IBrowserWindowSource* Windows() const { return m_windows; }

private:
    const CBookmarkUrls* m_index;
    IBrowserPageSource* m_pages;
    IBrowserWindowSource* m_windows;
    std::vector<Item> m_items;
    // Each item's place in m_items by its URL.
    QHash<QString, std::size_t> m_positions;
    mutable std::optional<std::vector<SBrowserPage>> m_activePages;
};
