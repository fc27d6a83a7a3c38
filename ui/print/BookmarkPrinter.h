#pragma once

#include <QList>
#include <QString>

class COptionsValues;
class CBookmarkDocument;
class CFolder;
class CBookmark;
class CSiteIcons;
class QPagedPaintDevice;
class QPainter;
class QPrinter;

// The page setup of the printed list: the template expanded for every bookmark, the margins
// in inches and the font.
struct CPrintSetup {
    QString Template = QStringLiteral("%1\r\n%2\r\n\r\n");
    double MarginL = 0.5;
    double MarginT = 0.5;
    double MarginR = 0.5;
    double MarginB = 0.5;
    QString FontName = QStringLiteral("Courier");
    int FontSize = 10;

    static CPrintSetup From(const COptionsValues& values);
};

// The ranges of the print dialog ("PrnRange").
namespace PrintRange {
constexpr int All = 0;
constexpr int FolderOnly = 1;
constexpr int FolderAndSubfolders = 2;
} // namespace PrintRange

// The bookmarks a range takes, in the order the folder tree shows their folders (each folder
// before its subfolders; subfolders by name or by custom position) and each folder's own
// order. All: the first root folder with its subfolders, then the top-level folders after it
// in the tree (Deleted Bookmarks). The others start at the selected folder.
QList<CBookmark*> BookmarksToPrint(const CBookmarkDocument& doc, const CFolder* selected, int range,
                                   bool foldersByName);

// The block of text printed for a bookmark: the template expanded, with line breaks as "\n"
// (a final line break ends the last line rather than starting another).
QString PrintText(const CBookmark& bookmark, const QString& pattern);

// Flows the bookmarks' texts down the pages of a printer between the margins, in the print
// font: a block that does not fit above the bottom margin (reaching it counts as not
// fitting) starts a new page. A block taller than a whole page is printed on a page of its
// own, cut at the bottom margin. With icons, each block has its bookmark's site icon (the globe
// without one) at its first line's height to the left of its text, drawn from the 32 pixel image.
// False when the print job cannot be started.
bool PrintBookmarkList(QPrinter& printer, const QList<CBookmark*>& bookmarks,
                       const CPrintSetup& setup, const QString& jobName,
                       CSiteIcons* icons = nullptr);
