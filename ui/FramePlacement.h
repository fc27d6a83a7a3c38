#pragma once

#include <QRect>

class ISettingsStore;

// Bits of the stored bar visibility ("FrmWnd"/"VisBars").
namespace Bars {
constexpr int Toolbar = 1;
constexpr int StatusBar = 2;
constexpr int InfoBar = 4;
constexpr int FindBar = 8;
constexpr int BookmarkBar = 16;
constexpr int All = 31;
} // namespace Bars

// What the main window remembers of itself between runs (section "FrmWnd"): the restored
// rectangle, minimized and maximized state, the widths of the two panes and the bars shown.
struct CFramePlacement {
    static constexpr int kMinPaneWidth = 40;

    QRect Normal;        // the restored window's rectangle
    bool Iconic = false; // written at exit; StartMin, not this, decides the next start
    bool Max = false;
    int Split[2] = {175, 300};
    // Whether "Split" held the widths (else the defaults above stand, and the window chooses a
    // start width that fits the folder names).
    bool SplitStored = false;
    int VisBars = Bars::All; // as shown: the bookmark bar rule of Load already applied

    // The default rectangle: the screen inset by one eighth of its width and height per side.
    static QRect DefaultRect(const QRect& screen);
    // Reads "Rect", "Iconic", "Max", "Split", "VisBars" and "BarsMask". A store written before
    // the bookmark bar existed (BarsMask without bit 16) shows the bookmark bar; a pane width
    // below 41 becomes 40; a damaged rectangle gives the default one.
    static CFramePlacement Load(const ISettingsStore& store, const QRect& screen);
    // Writes every value, with BarsMask 31.
    void Save(ISettingsStore& store) const;
};
