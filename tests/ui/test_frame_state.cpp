// The main window's stored state and decisions: placement, bars, toolbar layouts, the
// minimizing rules.

#include "app/IniSettingsStore.h"
#include "ui/FramePlacement.h"
#include "ui/WindowRules.h"
#include "ui/bars/ToolbarLayout.h"
#include "ui/commands/CommandTable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The section name under which the frame placement keys Split, VisBars, BarsMask and Rect are
// stored.
const QString kFrm = QStringLiteral("FrmWnd");
// The default rectangle is inset by an eighth of this screen: 1600/8 = 200 and 800/8 = 100,
// leaving 1200 by 600 at (200, 100).
const QRect kScreen(0, 0, 1600, 800);

// Each fixture has its own temporary directory and INI file, so no case sees another case's
// values.
struct StoreFixture {
    QTemporaryDir dir;
    CIniSettingsStore store{dir.filePath(QStringLiteral("s.ini"))};
};

// A width below 41 becomes 40: "10 20" gives 40 40, and "40 41" gives 40 41. Text that is
// unreadable or has the wrong count of numbers ("junk", "1 2 3") gives the defaults 175 and 300.
TEST(FramePlacement, PaneWidthsBelow41BecomeForty) {
    struct Case {
        const char* stored;
        int left, right;
    } cases[] = {
        {"10 20", 40, 40}, {"41 500", 41, 500}, {"40 41", 40, 41},
        {"-5 0", 40, 40},  {"junk", 175, 300},  {"1 2 3", 175, 300},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        f.store.WriteText(kFrm, QStringLiteral("Split"), QString::fromLatin1(c.stored));
        const CFramePlacement p = CFramePlacement::Load(f.store, kScreen);
        EXPECT_EQ(p.Split[0], c.left) << c.stored;
        EXPECT_EQ(p.Split[1], c.right) << c.stored;
    }
}

// With no values stored all 31 bits are shown. VisBars 0 without a mask gives 16. A mask of 15
// lacks bit 16, so 5 becomes 5|16 = 21. A mask of 31 takes VisBars as saved.
TEST(FramePlacement, BookmarkBarShownForStoresWrittenBeforeItExisted) {
    struct Case {
        std::optional<int> visBars, barsMask;
        int shown;
    } cases[] = {
        {std::nullopt, std::nullopt, 31},
        {0, std::nullopt, 16}, // old store: the bookmark bar is shown whatever VisBars says
        {5, 15, 5 | 16},       // mask without bit 16
        {5, 31, 5},            // current store: as saved
        {0, 31, 0},
        {31, 31, 31},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        if (c.visBars)
            f.store.WriteInt(kFrm, QStringLiteral("VisBars"), *c.visBars);
        if (c.barsMask)
            f.store.WriteInt(kFrm, QStringLiteral("BarsMask"), *c.barsMask);
        EXPECT_EQ(CFramePlacement::Load(f.store, kScreen).VisBars, c.shown)
            << c.visBars.value_or(-1) << "/" << c.barsMask.value_or(-1);
    }
}

TEST(FramePlacement, DefaultRectangleIsTheScreenInsetByAnEighth) {
    StoreFixture f;
    const CFramePlacement p = CFramePlacement::Load(f.store, kScreen);
    EXPECT_EQ(p.Normal, QRect(QPoint(200, 100), QSize(1200, 600)));
    // A damaged or empty rectangle gives the default one too.
    f.store.WriteText(kFrm, QStringLiteral("Rect"), QStringLiteral("50 50 10 10"));
    EXPECT_EQ(CFramePlacement::Load(f.store, kScreen).Normal, p.Normal);
}

// The rectangle at (10, 20) of size 300 by 200 is written as right 10+300 = 310 and bottom 20+200
// = 220. Save always writes BarsMask 31, so a later Load takes VisBars as saved.
TEST(FramePlacement, SavedValuesReadBackAndMaskIsWrittenAs31) {
    StoreFixture f;
    CFramePlacement p;
    p.Normal = QRect(QPoint(10, 20), QSize(300, 200));
    p.Max = true;
    p.Iconic = true;
    p.Split[0] = 120;
    p.Split[1] = 480;
    p.VisBars = Bars::Toolbar | Bars::FindBar;
    p.Save(f.store);
    EXPECT_EQ(f.store.GetText(kFrm, QStringLiteral("Rect")), QStringLiteral("10 20 310 220"));
    EXPECT_EQ(f.store.GetText(kFrm, QStringLiteral("Split")), QStringLiteral("120 480"));
    EXPECT_EQ(f.store.GetInt(kFrm, QStringLiteral("BarsMask"), 0), 31);
    const CFramePlacement back = CFramePlacement::Load(f.store, kScreen);
    EXPECT_EQ(back.Normal, p.Normal);
    EXPECT_TRUE(back.Max);
    EXPECT_TRUE(back.Iconic);
    EXPECT_EQ(back.VisBars, p.VisBars);
}

// The same stored layout is upgraded according to CfgVer. Versions 1 to 3 insert ids into it, 4 is
// read unchanged, and a missing, zero or too-high version discards it for the default layout.
TEST(ToolbarLayout, StoredVersionDecidesTheUpgrade) {
    const QList<int> v1 = {57603, -1, 32778, 32786, 33213, 32781};
    struct Case {
        std::optional<int> version;
        QList<int> expected;
    } cases[] = {
        // Version 1 gains the dead link check, open in new tab (replacing open in new
        // window) and add bookmark.
        {1, {57603, -1, 32778, 33401, 33532, 33213, 33175, 32781}},
        // Version 2: no dead link check step.
        {2, {57603, -1, 32778, 33532, 33213, 33175, 32781}},
        {3, {57603, -1, 32778, 32786, 33213, 33175, 32781}},
        {4, v1},
        {std::nullopt, ToolbarLayout::Default()},
        {5, ToolbarLayout::Default()},
        {0, ToolbarLayout::Default()},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        // Every case stores the same layout v1; only the version written next differs.
        f.store.WriteBinary(QStringLiteral("StdButtons"), QStringLiteral("Cfg"),
                            ToolbarLayout::ToBytes(v1));
        if (c.version)
            f.store.WriteInt(QStringLiteral("StdButtons"), QStringLiteral("CfgVer"), *c.version);
        EXPECT_EQ(ToolbarLayout::Load(f.store).Layout, c.expected) << c.version.value_or(-1);
    }
}

// Save writes each id as four bytes, so three ids give twelve bytes (24 hex digits), plus CfgVer 4
// and the text-label flag.
TEST(ToolbarLayout, SavedLayoutIsLittleEndianWithVersion4AndSkipsUnknownIds) {
    StoreFixture f;
    ToolbarLayout::Save(f.store, {57603, -1, 32781}, true);
    const QByteArray bytes = f.store.GetBinary(QStringLiteral("StdButtons"), QStringLiteral("Cfg"));
    EXPECT_EQ(bytes.toHex(), QByteArray("03e10000ffffffff0d800000"));
    EXPECT_EQ(f.store.GetInt(QStringLiteral("StdButtons"), QStringLiteral("CfgVer"), 0), 4);
    EXPECT_TRUE(ToolbarLayout::Load(f.store).TextLabels);
    // An id no button has, and a half number at the end, are dropped.
    QByteArray withUnknown = ToolbarLayout::ToBytes({57603, 12345, 32781});
    withUnknown.append('\x01');
    EXPECT_EQ(ToolbarLayout::FromBytes(withUnknown), (QList<int>{57603, 32781}));
}

// Each button id must resolve in the command table, and each default entry must be either the
// separator or a known button.
TEST(ToolbarLayout, EveryButtonIsACommand) {
    for (int id : ToolbarLayout::ButtonTable())
        EXPECT_NE(CommandTable::Find(id), nullptr) << id;
    for (int id : ToolbarLayout::Default())
        EXPECT_TRUE(id == ToolbarLayout::Separator || ToolbarLayout::IsButton(id)) << id;
}

// Ids must rise strictly, which also rules out duplicates; names must be unique. Find must return
// the table entry itself, not a copy, and id 1 must be absent.
TEST(CommandTable, SortedUniqueAndNamed) {
    int last = 0;
    QSet<QString> names;
    for (const CCommandInfo& c : CommandTable::All()) {
        EXPECT_GT(c.Id, last);
        last = c.Id;
        EXPECT_FALSE(names.contains(QString::fromLatin1(c.Name))) << c.Name;
        names << QString::fromLatin1(c.Name);
        EXPECT_EQ(CommandTable::Find(c.Id), &c);
    }
    EXPECT_EQ(CommandTable::Find(1), nullptr);
}

// With minOnClose off, the close button always exits. With it on, the window is minimized only
// while visible, not minimized and not kept visible; otherwise nothing happens.
TEST(WindowRules, CloseButton) {
    using WindowRules::CloseAction;
    struct Case {
        bool minOnClose, minimized, keepVisible, visible;
        CloseAction expected;
    } cases[] = {
        {false, false, false, true, CloseAction::Exit},
        {false, true, true, true, CloseAction::Exit},
        {true, false, false, true, CloseAction::Minimize},
        {true, true, false, true, CloseAction::Nothing},
        {true, false, true, true, CloseAction::Nothing},
        {true, false, false, false, CloseAction::Nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowRules::OnCloseButton(c.minOnClose, c.minimized, c.keepVisible, c.visible),
                  c.expected);
}

TEST(WindowRules, DeactivationAndShowHideHotKey) {
    // Only this first call gives true. Each following call changes exactly one of its four flags,
    // and each such change gives false.
    EXPECT_TRUE(WindowRules::MinimizeOnDeactivate(true, false, false, true));
    EXPECT_FALSE(WindowRules::MinimizeOnDeactivate(false, false, false, true));
    EXPECT_FALSE(WindowRules::MinimizeOnDeactivate(true, true, false, true));
    EXPECT_FALSE(WindowRules::MinimizeOnDeactivate(true, false, true, true));
    EXPECT_FALSE(WindowRules::MinimizeOnDeactivate(true, false, false, false));

    using WindowRules::ShowHideAction;
    // The hot key minimizes only a visible foreground window that is neither minimized nor kept
    // visible; each other case shown restores.
    struct Case {
        bool visible, foreground, minimized, keepVisible;
        ShowHideAction expected;
    } cases[] = {
        {true, true, false, false, ShowHideAction::Minimize},
        {true, true, false, true, ShowHideAction::Restore},
        {true, true, true, false, ShowHideAction::Restore},
        {true, false, false, false, ShowHideAction::Restore},
        {false, false, true, false, ShowHideAction::Restore},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            WindowRules::OnShowHideHotKey(c.visible, c.foreground, c.minimized, c.keepVisible),
            c.expected);
}

} // namespace
