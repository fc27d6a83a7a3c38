#pragma once

#include <QString>
#include <QStringList>

// How a browser's own answers about its page are read, where a platform has such ways: the
// reply of a DDE window-info request, an Opera title, a Chromium address field and window
// title. (On Linux browsers answer only through the add-on; these stay for other platforms.)
namespace BrowserReplies {

// Reads up to wanted fields from text: a double quote switches quoting on or off and is not
// kept; a comma outside quotes ends a field; a backslash before any character but a backslash
// stands for that character; "\\" stands for one backslash of which only the first is taken,
// the second then starting over; a double quote that ends the text while quoting ends the
// field. Returns the number of fields ended (a field the text stops in is kept, not counted).
int SplitQuotedFields(const QString& text, int wanted, QStringList& fields);

// The title an Opera or Netscape service reports: "Opera - [page]" gives the text between the
// first "[" and the last "]" (empty without a "]"); other services' titles stay.
QString DdeTitle(const QString& service, const QString& title);

// The URL in a Chromium address field: "http://" before text that is no URL of a known scheme,
// then "/" after a host without a path.
QString AddressFieldUrl(const QString& text);

// A Chromium window title cut at its last " - " (the whole title without one).
QString PageTitleOfWindow(const QString& windowTitle);

} // namespace BrowserReplies
