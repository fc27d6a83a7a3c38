#include "ui/print/BookmarkPrinter.h"

#include "app/OptionsSheet.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "ui/panes/SiteIcons.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QTextOption>
#include <QtMath>

#include <algorithm>

namespace {

// Lines break between words, and inside a word longer than the line (a long URL).
QTextOption TextOption() {
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

void AddFolder(const CFolder* folder, bool subfolders, bool foldersByName, QList<CBookmark*>& out) {
    if (!folder)
        return;
    out.append(folder->Bookmarks);
    if (!subfolders)
        return;
    for (const CFolder* sub : folder->SubfoldersInDisplayOrder(foldersByName))
        AddFolder(sub, true, foldersByName, out);
}

} // namespace

CPrintSetup CPrintSetup::From(const COptionsValues& values) {
    CPrintSetup setup;
    setup.Template = values.PrnTemplate;
    setup.MarginL = values.PrnMarginL;
    setup.MarginT = values.PrnMarginT;
    setup.MarginR = values.PrnMarginR;
    setup.MarginB = values.PrnMarginB;
    setup.FontName = values.PrnFontName;
    setup.FontSize = values.PrnFontSize;
    return setup;
}

QList<CBookmark*> BookmarksToPrint(const CBookmarkDocument& doc, const CFolder* selected, int range,
                                   bool foldersByName) {
    QList<CBookmark*> out;
    switch (range) {
    case PrintRange::All:
        // The tree shows Search Results, the first root folder, Deleted Bookmarks; the walk
        // starts at the first root folder and goes on through the folders after it.
        if (const CFolder* root = doc.FirstRoot()) {
            AddFolder(root, true, foldersByName, out);
            AddFolder(&doc.Trash(), true, foldersByName, out);
        }
        break;
    case PrintRange::FolderAndSubfolders:
        AddFolder(selected, true, foldersByName, out);
        break;
    default:
        AddFolder(selected, false, foldersByName, out);
        break;
    }
    return out;
}

QString PrintText(const CBookmark& bookmark, const QString& pattern) {
    QString text = bookmark.Expand(pattern);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

bool PrintBookmarkList(QPrinter& printer, const QList<CBookmark*>& bookmarks,
                       const CPrintSetup& setup, const QString& jobName, CSiteIcons* icons) {
    printer.setDocName(jobName);
    printer.setFullPage(false);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont font(setup.FontName);
    font.setPointSizeF(std::clamp(setup.FontSize, 1, 400));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
    painter.setFont(font);
    const QTextOption option = TextOption();

    // The painter's origin is the corner of the printable area: the left and top margins are
    // reduced by the unprintable border, the right and bottom ones are not.
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const int offsetX = page.left() - paper.left();
    const int offsetY = page.top() - paper.top();
    const int left = qRound(setup.MarginL * printer.logicalDpiX()) - offsetX;
    const int top = qRound(setup.MarginT * printer.logicalDpiY()) - offsetY;
    const int right = qRound(setup.MarginR * printer.logicalDpiX());
    const int bottom = qRound(setup.MarginB * printer.logicalDpiY());
    const int height = std::max(1, printer.height() - bottom - top);
    // The icon's square is one line high, with a quarter of it before the text.
    const int iconSide = icons ? painter.fontMetrics().height() : 0;
    const int iconSpace = icons ? iconSide + iconSide / 4 : 0;
    const int width = std::max(1, printer.width() - right - left - iconSpace);

    int y = top;
    for (const CBookmark* bookmark : bookmarks) {
        const QString text = PrintText(*bookmark, setup.Template);
        const QRectF needed = painter.boundingRect(QRectF(0, 0, width, 1e7), text, option);
        const int h = qCeil(needed.height());
        if (y + h >= top + height && y > top) {
            if (!printer.newPage())
                break;
            y = top;
        }
        // Taller than a page: on a page of its own, cut at the bottom margin.
        const int drawn = std::min(h, height);
        painter.save();
        painter.setClipRect(QRect(left, y, width + iconSpace, drawn));
        if (icons) {
            const QPixmap pixmap = icons->IconFor(bookmark->Url()).pixmap(QSize(32, 32));
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRect(left, y, iconSide, iconSide), pixmap);
        }
        painter.drawText(QRectF(left + iconSpace, y, width, h), text, option);
        painter.restore();
        y += h;
        if (h >= height && bookmark != bookmarks.back()) {
            if (!printer.newPage())
                break;
            y = top;
        }
    }
    return painter.end();
}
