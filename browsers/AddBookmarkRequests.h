#pragma once

#include "app/UrlListText.h"
#include "browsers/GrabURLs.h"

#include <QString>

#include <memory>
#include <vector>

class CBookmarkUrls;
class IBrowserPageSource;
class IBrowserWindowSource;
class IPrompter;

// The dialogs of adding bookmarks, as the requests below use them.
class IAddBookmarkUi {
public:
    virtual ~IAddBookmarkUi() = default;
    virtual void BringToFront() = 0;
    // When the chooser is open now it takes the collection over, shows it and comes forward;
    // false when no chooser is open (the collection is then left alone).
    virtual bool ChooserTakesOver(std::unique_ptr<CGrabURLs>& urls) = 0;
    // The chooser, modal: false on Cancel. OK has written the ticks into the items. When a
    // newer collection was handed to the open chooser, urls is that one on return.
    virtual bool ChooseUrls(std::unique_ptr<CGrabURLs>& urls) = 0;
    // The add-bookmark dialog over the chosen items, starting on the document's preselected
    // folder or else its current folder.
    virtual void AddChosen(CGrabURLs& urls) = 0;
};

// The requests to add bookmarks: from the browsers (commands 33175 and 33176), from text
// pasted into a pane, from the add-URLs command's pairs and from a chosen file or folder. Each
// fills one collection and offers it through the chooser and the add-bookmark dialog.
class CAddBookmarkRequests {
public:
    // Message 254 and 139.
    static constexpr int kNoBrowserPage = 254;
    static constexpr int kCouldNotAdd = 139;
    // Where the browser add-on is installed from; message 254 ends with it.
    static QString AddOnPage();

    struct Services {
        const CBookmarkUrls* Index = nullptr;
        IBrowserPageSource* Pages = nullptr;
        IBrowserWindowSource* Windows = nullptr;
        IPrompter* Prompter = nullptr;
        IAddBookmarkUi* Ui = nullptr;
    };
    explicit CAddBookmarkRequests(Services services) : m_services(services) {}

    void SetServices(const Services& services) { m_services = services; }
    const Services& GetServices() const { return m_services; }

    // "Add bookmark from the active browser" (all = false) or "from all open browsers". False
    // when nothing was collected (message 254 shown) or the chooser took the pages over.
    bool AddFromBrowsers(bool all);
    // The same with the browsers' pages from another source (answers got beforehand).
    bool AddFromBrowsers(bool all, IBrowserPageSource* pages);
    // The URLs found in the text, each with an empty title. False with message 139 when there
    // is none; true otherwise (also when the chooser is cancelled).
    bool AddUrlsFromText(const QString& text);
    // The add-URLs command's pairs (already split and checked): brings the window forward,
    // then offers them. True, also when the chooser is cancelled.
    bool AddUrlPairs(const std::vector<UrlListText::Pair>& pairs);
    // One item (a document or folder bookmark), chosen, straight to the add-bookmark dialog.
    bool AddOne(const QString& url, const QString& title);

    // The collection the last request offered (for tests).
    const CGrabURLs* LastCollection() const { return m_last.get(); }

private:
    std::unique_ptr<CGrabURLs> NewCollection(IBrowserPageSource* pages = nullptr) const;
    // Steps 4 to 6 of every request: one item is chosen; several go through the chooser.
    bool Offer(std::unique_ptr<CGrabURLs> urls);

    Services m_services;
    std::unique_ptr<CGrabURLs> m_last;
};
