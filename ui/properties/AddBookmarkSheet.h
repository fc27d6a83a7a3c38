#pragma once

#include <QString>

#include <functional>
#include <memory>

class CBookmark;
class QWidget;

// The bookmark properties as the add-bookmark dialog embeds them: one new bookmark at a time,
// filled with a collected URL and title, checked and copied into the bookmark that is added.
class IAddBookmarkSheet {
public:
    virtual ~IAddBookmarkSheet() = default;

    // The widget the dialog places in its right-hand area (owned by the sheet until the dialog
    // re-parents it into its layout).
    virtual QWidget* Widget() = 0;
    // Starts over with the values of a new bookmark.
    virtual void ResetToNewBookmark() = 0;
    virtual void SetNameAndUrl(const QString& name, const QString& url) = 0;
    // The URL as the sheet shows it now.
    virtual QString Url() const = 0;
    // Retrieves the bookmark's name from its web page (the sheet's own button does the same).
    virtual void RetrieveName() = 0;
    // Checks the values; when they are valid, stores them into bookmark and returns true,
    // otherwise tells the user why and returns false.
    virtual bool Store(CBookmark& bookmark) = 0;
    // Called whenever the user or RetrieveName changes the URL.
    virtual void SetUrlChanged(std::function<void()> changed) = 0;
};

// Makes the sheet for one add-bookmark dialog over parent.
using AddBookmarkSheetFactory = std::function<std::unique_ptr<IAddBookmarkSheet>(QWidget* parent)>;
