/*
 * Reads and writes the main window's placement in section FrmWnd as blank-separated numbers and
 * plain integers. Load starts from the defaults and replaces a value only when its stored text
 * parses into the expected count of numbers. It then applies the minimum pane width and the
 * bookmark bar rule. Save writes all six values back within one CSettingsBatch, storing the
 * rectangle as left top right bottom and BarsMask as every known bar bit.
 */
#include "ui/FramePlacement.h"

#include "app/SettingsStore.h"

#include <QStringList>

namespace {

const QString kSection = QStringLiteral("FrmWnd");

// Whole numbers separated by blanks, exactly count of them; empty when the text is not so.
QList<int> Numbers(const QString& text, int count) {
    // Skipping empty parts lets repeated blanks through, so "1  2" still gives two parts.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != count)
        return {};
    QList<int> numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok)
            return {};
        numbers << n;
    }
    return numbers;
}

} // namespace

QRect CFramePlacement::DefaultRect(const QRect& screen) {
    // For example, a 1600 x 900 screen gives dx 200 and dy 112, and so a 1200 x 676 rectangle at
    // 200,112.
    const int dx = screen.width() / 8;
    const int dy = screen.height() / 8;
    return QRect(QPoint(screen.left() + dx, screen.top() + dy),
                 QSize(screen.width() - 2 * dx, screen.height() - 2 * dy));
}

CFramePlacement CFramePlacement::Load(const ISettingsStore& store, const QRect& screen) {
    CFramePlacement p;
    p.Normal = DefaultRect(screen);
    const QList<int> rect = Numbers(store.GetText(kSection, QStringLiteral("Rect")), 4);
    // left top right bottom, right and bottom outside the window as stored rectangles are.
    if (!rect.isEmpty() && rect[2] > rect[0] && rect[3] > rect[1])
        p.Normal = QRect(QPoint(rect[0], rect[1]), QSize(rect[2] - rect[0], rect[3] - rect[1]));
    p.Iconic = store.GetInt(kSection, QStringLiteral("Iconic"), 0) != 0;
    p.Max = store.GetInt(kSection, QStringLiteral("Max"), 0) != 0;
    const QList<int> split = Numbers(store.GetText(kSection, QStringLiteral("Split")), 2);
    if (!split.isEmpty()) {
        p.Split[0] = split[0];
        p.Split[1] = split[1];
        p.SplitStored = true;
    }
    for (int& width : p.Split) {
        // Any width of 40 or less ends as 40, whether it was stored or a default.
        if (width < kMinPaneWidth + 1)
            width = kMinPaneWidth;
    }
    p.VisBars = store.GetInt(kSection, QStringLiteral("VisBars"), Bars::All);
    const int mask = store.GetInt(kSection, QStringLiteral("BarsMask"), 0);
    // A BarsMask without bit 16, including a missing one read as 0, makes the bookmark bar shown
    // whatever VisBars says.
    if (!(mask & Bars::BookmarkBar))
        p.VisBars |= Bars::BookmarkBar;
    return p;
}

void CFramePlacement::Save(ISettingsStore& store) const {
    // The batch object lives until Save returns, so all six writes fall within it.
    CSettingsBatch batch(store);
    store.WriteText(kSection, QStringLiteral("Split"),
                    QStringLiteral("%1 %2").arg(Split[0]).arg(Split[1]));
    store.WriteText(kSection, QStringLiteral("Rect"),
                    QStringLiteral("%1 %2 %3 %4")
                        .arg(Normal.left())
                        .arg(Normal.top())
                        .arg(Normal.left() + Normal.width())
                        .arg(Normal.top() + Normal.height()));
    store.WriteInt(kSection, QStringLiteral("Iconic"), Iconic ? 1 : 0);
    store.WriteInt(kSection, QStringLiteral("Max"), Max ? 1 : 0);
    // Bits above All are masked off before writing.
    store.WriteInt(kSection, QStringLiteral("VisBars"), VisBars & Bars::All);
    store.WriteInt(kSection, QStringLiteral("BarsMask"), Bars::All);
}
