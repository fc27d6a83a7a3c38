/*
 * Holds the program's numbered texts in a sorted constant table searched by binary search, and
 * fills their %1..%9 markers. Format first picks a wording: when a counted insert is exactly "1",
 * Worded swaps in a singular text from a second table, and FormatText then replaces the markers in
 * that text. The table's order is checked at compile time, and unknown numbers give an empty text
 * rather than failing.
 */
#include "common/StringTable.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// One numbered text; text points at a UTF-16 literal, which lives as long as the program.
struct Entry {
    int id;
    const char16_t* text;
};

// Kept sorted by number.
constexpr Entry kTexts[] = {
    {100, u"OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {101, u"To customize the position of a bookmark, first switch to custom order arrangement."
          u"\n\nSwitch to custom order?"},
    {128,
     u"Tessel\nTesselBookmarks\nTesselBox\nTessel Files (*.tsb)\n.tsb\nTessel.Document\nTesselBox "
     u"Document"},
    {130, u"Bookmark Properties"},
    {131, u"Reset all buttons to default settings? Click No to undo the current changes."},
    {132, u"You are about to delete folder '%1'. Delete this folder?"},
    {133, u"Unvisited"},
    {134, u"Bookmarks"},
    {135, u"My Bookmarks"},
    {136, u"New Folder"},
    {137, u"New Bookmark"},
    {138, u"The path you have specified is invalid or does not exist."},
    {139, u"Could not add the bookmark."},
    {140, u"Could not open the bookmark."},
    {141, u"Could not find a matching bookmark."},
    {142, u"You cannot search if this field is empty. Please enter text to search for."},
    {144, u"Failed to initialize DDE."},
    {145, u"%1 already exists.\n\nDo you want to replace it?"},
    {146, u"This bookmark could not be exported. If you are exporting to Internet Explorer "
          u"Favorites ensure the bookmark name is not too long.\n\nTessel folder:\n%1\n\n"
          u"Bookmark name:\n%2"},
    {147, u"Backup the bookmarks now?\n\nBackup is customizable (including the backup location) "
          u"in options."},
    {148, u"You can not edit the location of the system default web browser."},
    {149, u"Sign in..."},
    {150, u"Sign out"},
    {151, u"The new master password is too short."},
    {152, u"The new master password and the re-typed master password are different."},
    {153, u"The master password could not be changed. Ensure you have entered the current one "
          u"correctly."},
    {154, u"The master password has been successfully changed."},
    {155, u"You could not be signed in.\n\nPlease ensure you have entered the master password "
          u"correctly. Passwords are case sensitive (check the Caps Lock key.)"},
    {156, u"You do not have a master password currently set up, please enter one now."},
    {157,
     u"Changes to the password will be lost if you sign out now. Changes can only be applied when "
     u"signed in.\n\nClick on YES to apply the changes and then sign out\nClick on NO to lose the "
     u"changes and then sign out\nClick on CANCEL if you don't want to sign out"},
    {159, u"Search Results"},
    {160, u"Deleted Bookmarks"},
    {161, u"Import"},
    {162, u"Export"},
    {164, u"Some of the characters that you've typed can't be used. Please try again."},
    {180, u"Please select a bookmark."},
    {181, u"Backup and update the bookmark file?\n\nBookmark file location:\n%1\n\nClick Yes to "
          u"backup and update the bookmark file (recommended.)\nClick No to update the bookmark "
          u"file without a backup.\nClick Cancel to neither update or open the bookmark file."},
    {182, u"The bookmark file was created with a newer version of Tessel.\n\nPlease use a more "
          u"recent version of Tessel."},
    {190, u"Folder Properties"},
    {204, u"Delete %2!d! bookmarks?"},
    {206, u"New Highlight"},
    {207, u"Bold"},
    {208, u"Yellow Background"},
    {209, u"Red Text"},
    {210, u"Green Background"},
    {211, u"We recommend that you complete this wizard to ensure Tessel is configured to your "
          u"preferences.\n\nIf you choose to exit the wizard now, then you can manually configure "
          u"Tessel later by clicking Options in the Tools menu.\n\nDo you really want to exit "
          u"this wizard?"},
    {212, u"Move the folder \u201C%1\u201D into \u201C%2\u201D?"},
    {213, u"Move %2!d! bookmarks to \u201C%3\u201D?"},
    {214, u"Are you sure you want to open %1!d! bookmarks?"},
    {215, u"Browser\nProgram Location"},
    {230, u"Cool Blue"},
    {231, u"Ice"},
    {232, u"Typewriter"},
    {233, u"Low Priority"},
    {234, u"Urgent 1"},
    {235, u"Urgent 2"},
    {236, u"Contrast"},
    {237, u"Passion"},
    {250, u"Program Files (*.exe)|*.exe|All Files (*.*)|*.*||"},
    {251, u"HTML Files (*.htm;*.html)|*.htm;*.html||"},
    {252, u"Opera 12 bookmarks (*.adr)|*.adr||"},
    {254, u"Unable to add bookmarks because you're using a web browser that requires an add-on "
          u"or no web browsers are running.\n\nFor Chrome, Edge, Firefox and others, please use "
          u"the add-on to add bookmarks. Install from "},
    {255, u"%1!d! Bookmarks, %2!d! Subfolders"},
    {256, u"My Internet Bookmarks"},
    {257, u"Attached is my Tessel bookmark file. Open it with Tessel to see the bookmarks."},
    {258, u"URL: %1\nDescription: %2\nComment: %3\nTags: %4\nVisits: %5 (Last visit: %6)\n"
          u"Rating: %7\nAdded: %8\nFolder: %9"},
    {259, u"Attached are my Internet bookmarks as a web page, made with Tessel. Open it in any "
          u"web browser."},
    {260, u"Tessel exchange files (*.tpf)|*.tpf||"},
    {261, u"%1\n\nThis file has been modified.\nDo you want to reload it?"},
    {281, u"Find"},
    {282, u"The end of the file has been reached, start the search from the beginning?"},
    {283, u"Name\nURL\nUsername\nPassword\nDescription\nComment\nFolder"},
    {284, u"The bookmark file '%1' failed to automatically open at startup."},
    {285, u"Restoring this backup will overwrite the original:\n\n%1\n\nClick Yes to restore."},
    {287, u"Tessel has changed the HotKeys used for sending bookmark password details: User "
          u"Name, Password and Custom Text.\n\nIf you don't use Tessel for managing passwords "
          u"then this change wont affect you.\n\nWould you like to view/edit the new HotKey "
          u"options?"},
    {288, u"The tag '%1' doesn't exist. Do you want to create it?\n\nClick Yes to create the "
          u"tag.\nClick No to skip the tag.\nClick Cancel to edit the tags."},
    {289, u"Art|Business|Community|Design|Development|Education|Free|Fun|Games|Hardware|HowTo|"
          u"Internet|Money|Music|News|Pictures|Programming|Reference|Research|Resources|"
          u"Science|Search|Shops|Software|Technology|Tips|Tools|Tutorials|Videos"},
    {290, u"<New-Tag>"},
    {291, u"Are you sure you want to delete tags? Deleted tags are automatically removed from "
          u"bookmarks."},
    {292, u"Tag '%1' already exists, duplicates are not allowed."},
    {293, u"Incorrect master password. Passwords are case sensitive (check the Caps Lock key.)"},
    {294, u"The Tessel bookmark file is now protected and encrypted. The master password will be "
          u"required the next time the file is opened."},
    {295, u"The Tessel bookmark file is no longer protected or encrypted. The master password will "
          u"not be required the next time the file is opened."},
    {296, u"There are too many saved searches, try deleting one or more."},
    {298, u"Name\nFind\nFolder"},
    {303, u"Continue\nSwitching Protocols"},
    {304, u"OK\nCreated\nAccepted\nNon-Authoritative Information\nNo Content\nReset Content\n"
          u"Partial Content"},
    {305, u"Multiple Choices\nMoved Permanently\nFound\nSee Other\nNot Modified\nUse Proxy\n"
          u"(Unused)\nTemporary Redirect"},
    {306, u"Bad Request\nUnauthorized\nPayment Required\nForbidden\nNot Found\nMethod Not "
          u"Allowed\nNot Acceptable\nProxy Authentication Required\nRequest Timeout\n"
          u"Conflict\nGone\nLength Required\nPrecondition Failed\nRequest Entity Too Large\n"
          u"Request-URI Too Long\nUnsupported Media Type\nRequested Range Not Satisfiable\n"
          u"Expectation Failed"},
    {307, u"Internal Server Error\nNot Implemented\nBad Gateway\nService Unavailable\n"
          u"Gateway Timeout\nHTTP Version Not Supported"},
    {308, u"Temporarily redirected to %1"},
    {309, u"The server reports that the URL has temporarily moved to %1."},
    {310, u"Moved to %1"},
    {311, u"The server reports that the URL has permanently moved to %1."},
    {312, u"Try %1"},
    {313, u"Try %1 to check if it's a suitable alternative."},
    {315, u"Delete bookmark"},
    {316, u"Change to new URL"},
    {317, u"Name\nURL\nStatus\nInformation\nFolder\nScore\nAction"},
    {318, u"Connection Failed"},
    {319, u"Failed"},
    {321, u"No problems found."},
    {322, u"Apply changes to %1!d! bookmarks?\n\nMake sure you have reviewed the changes."},
    {324, u"Check the bookmark again later to rule out temporary website faults. Tessel has "
          u"recorded the result so that it can advise you later."},
    {325, u"Exclude from dead link check"},
    {327, u"Checking for updates.\r\nConnecting, please wait..."},
    {328, u"A new version of Tessel is available to download."},
    {329, u"You're using the latest version of Tessel."},
    {330, u"Unable to connect to the server.\r\n\r\nPlease check your Internet connection or "
          u"try again later. Also ensure you have set any firewall or Internet security "
          u"applications to allow Tessel to connect, or close them down temporarily to allow "
          u"this process to complete."},
    {331, u"Nothing selected. Do you want Tessel to make recommendations?"},
    {332, u"Tessel recommends no changes to the bookmarks."},
    {333, u"Tessel recommends to apply changes to %1!d! bookmarks.\n\nRecommendations are based "
          u"on results that are consistent over several days to avoid temporary website "
          u"faults.\n\nWould you like to move them to the top of the list?"},
    {334, u"Tessel is now running, click to open.\nYou can disable this balloon tip in options."},
    {335, u"Tessel has started"},
    {339, u"-Backup"},
    {340, u"<System default>\nInternet Explorer\nMozilla Firefox\nGoogle Chrome\nOpera\nSafari\n"
          u"Maxthon2\nMaxthon3\nMozilla\nNetscape 7\nNetscape Browser 8\nNetCaptor"},
    {341, u"100%\n125%\n150%\n175%\n200%\n225%\n250%\n275%\n300%"},
    {342, u"Text Files (*.txt)|*.txt||"},
    {344, u"Invalid range. The maximum can't be greater than the minimum."},
    {345, u"Any\nAnd between\nOr between"},
    {346, u"Disabled\nFind all bookmarks (recommended)\nFind next bookmark"},
    {347, u"%1!d! unique URLs found in %2"},
    {348, u"All folders are currently automatically sorted by folder name. To manually sort "
          u"folders please turn off automatic folder sorting in Options."},
    {349, u"%1 folder only\n%1 and subfolders\nAll folders"},
    {350, u"Backup failed."},
    {351,
     u"None, I don't need to sign in to use the password\nLow, I have to be signed in to use the "
     u"password\nHigh, I must sign in each time to use the password"},
    {352, u"The result has been consistent over several days."},
    {353, u"<Default>"},
    {354, u"No compression\nQuick compression\nMedium compression\nHigh (slow) compression"},
    {57344, u"Tessel"},
    {StringTable::Untitled, u"Untitled"},
    {59142, u"%1 contains %2!d! bookmarks"},
    {61696, u"Please enter an integer."},
    {61697, u"Please enter a number."},
    {61698, u"Please enter an integer between %1 and %2."},
    {61700, u"Please enter no more than %1 characters."},
    {61728, u"Unexpected file format."},
};

// Requires each number to be strictly greater than the one before, so a repeated number fails too;
// the binary search in Find depends on this order. The Untitled number, 0xE000 + 1 or 57345, sits
// between 57344 and 59142.
constexpr bool Sorted() {
    for (std::size_t i = 1; i < std::size(kTexts); ++i)
        if (kTexts[i - 1].id >= kTexts[i].id)
            return false;
    return true;
}
static_assert(Sorted(), "keep the string table sorted by number, without repeats");

// The wording of a numbered text when counted inserts are 1: Ones has bit n-1 set for each
// insert %n that is 1. An insert is counted when any entry of its text has its bit.
struct Singular {
    int id;
    // The insert positions that must be 1 for this wording, bit n-1 for %n: 0b10 means the second
    // insert.
    unsigned ones;
    const char16_t* text;
};

// One number may have several singular entries, one per combination of counts that are 1: number
// 255 has entries for the first, the second and both.
constexpr Singular kSingulars[] = {
    {204, 0b10, u"Delete \u201C%1\u201D?"},
    {213, 0b10, u"Move \u201C%1\u201D to \u201C%3\u201D?"},
    {214, 0b1, u"Are you sure you want to open %1!d! bookmark?"},
    {255, 0b01, u"%1!d! Bookmark, %2!d! Subfolders"},
    {255, 0b10, u"%1!d! Bookmarks, %2!d! Subfolder"},
    {255, 0b11, u"%1!d! Bookmark, %2!d! Subfolder"},
    {322, 0b1, u"Apply changes to %1!d! bookmark?\n\nMake sure you have reviewed the changes."},
    {333, 0b1,
     u"Tessel recommends to apply changes to %1!d! bookmark.\n\nRecommendations are based "
     u"on results that are consistent over several days to avoid temporary website "
     u"faults.\n\nWould you like to move it to the top of the list?"},
    {347, 0b1, u"%1!d! unique URL found in %2"},
    {59142, 0b10, u"%1 contains %2!d! bookmark"},
    {61700, 0b1, u"Please enter no more than %1 character."},
};

// The text of the number for these inserts: its singular wording when one is written for the
// counted inserts that are 1, else the numbered text itself.
const char16_t* Worded(const Entry& entry, const QStringList& inserts) {
    // counted gathers the bits of all singular entries of this number: 0b11 for 255, only 0b10 for
    // 204, and 0 for a number without entries.
    unsigned counted = 0;
    for (const Singular& s : kSingulars)
        if (s.id == entry.id)
            counted |= s.ones;
    unsigned ones = 0;
    // Only the first nine inserts can be markers, and an insert counts as 1 only when it is
    // exactly the text "1", so "01" or " 1" keep the plural.
    for (qsizetype i = 0; i < inserts.size() && i < 9; ++i)
        if ((counted & (1u << i)) && inserts[i] == QLatin1String("1"))
            ones |= 1u << i;
    // A singular wording is used only when its bits match ones exactly; with no match the numbered
    // text stays. Example: Format(255, {"1", "4"}) finds ones 0b01 and gives "1 Bookmark, 4
    // Subfolders".
    if (ones != 0)
        for (const Singular& s : kSingulars)
            if (s.id == entry.id && s.ones == ones)
                return s.text;
    return entry.text;
}

// lower_bound finds the first entry whose number is not below id; it is the wanted text only when
// its number is equal, otherwise, and past the end, the result is null.
const Entry* Find(int id) {
    auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), id,
                               [](const Entry& e, int key) { return e.id < key; });
    return (it != std::end(kTexts) && it->id == id) ? it : nullptr;
}

} // namespace

namespace StringTable {

// An unknown number gives a null QString, which is empty.
QString Text(int id) {
    const Entry* e = Find(id);
    return e ? QString::fromUtf16(e->text) : QString();
}

bool Has(int id) {
    return Find(id) != nullptr;
}

QString FormatText(const QString& text, const QStringList& inserts) {
    QString out;
    out.reserve(text.size());
    // The loop walks the text only, copying each character unless it starts a marker; inside the
    // marker branch i is moved past the marker and its format.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only '%' followed by a digit from 1 to 9 is a marker; "%0", a lone '%' or a '%' at the
        // end is copied as it is.
        if (c == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            const int n = text[i + 1].unicode() - u'1';
            // A marker with no insert, such as %3 with two inserts, falls through: the '%' is
            // copied here and the digit on the next round, so the marker stays unchanged.
            if (n < inserts.size()) {
                // Inserts go straight to the output and are never scanned, so a "%1" inside an
                // insert stays literal.
                out += inserts[n];
                ++i;
                // A format after the number ("%1!d!") only says how the insert was made.
                if (i + 1 < text.size() && text[i + 1] == u'!') {
                    // Everything up to the second '!' is skipped: "%2!d! bookmarks" with inserts
                    // {"x", "3"} gives "3 bookmarks". Without a closing '!' the first one is kept
                    // as text.
                    const qsizetype close = text.indexOf(u'!', i + 2);
                    if (close > 0)
                        i = close;
                }
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString Format(int id, const QStringList& inserts) {
    const Entry* e = Find(id);
    // The wording is chosen from the inserts before formatting: for 204, inserts {"old", "1"} give
    // "Delete “old”?" and {"old", "5"} give "Delete 5 bookmarks?", since the singular names the
    // item by %1 while the plural counts with %2.
    return e ? FormatText(QString::fromUtf16(Worded(*e, inserts)), inserts) : QString();
}

QString Count(qint64 n, const QString& one, const QString& many) {
    // Only exactly 1 takes the singular noun; 0, negative and larger counts take the plural.
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

} // namespace StringTable
