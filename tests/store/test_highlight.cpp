/*
 * Unit tests for the highlight styles: how CHighlightItem keeps colours, faces and style bits, and
 * how CHighlightManager hands out ids, raises events, merges or adopts styles from other managers,
 * and maps menu commands to styles. FakeFontFactory logs every font spec it is asked for and can
 * be told to fail, so font caching can be watched without a real font system. EventLog connects to
 * both manager signals and takes a snapshot of the manager's state inside each callback, which
 * shows whether work was done before or after an event. Tests that change global state, such as
 * default faces or system colours, set it back before they end.
 */
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/HighlightDefaultFaces.h"
#include "store/HighlightManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Rgb keeps the top byte zero (see the first test), so this value cannot equal any real colour and
// can serve as a sentinel.
constexpr quint32 kNone = 0xFFFFFFFF; // "attribute not set" in the tables below

// Keeps the spec it was built from; the tests tell fonts apart by pointer.
struct FakeFont : IHighlightFont {
    explicit FakeFont(CHighlightFontSpec s) : fontSpec(std::move(s)) {}
    CHighlightFontSpec fontSpec;
};

// Each request is logged in made before fail is checked, so failed requests are counted too;
// returning nullptr lets a test check that a failed font is not cached.
struct FakeFontFactory : IHighlightFontFactory {
    std::unique_ptr<IHighlightFont> CreateFont(const CHighlightFontSpec& fontSpec) override {
        made.push_back(fontSpec);
        if (fail)
            return nullptr;
        return std::make_unique<FakeFont>(fontSpec);
    }
    std::vector<CHighlightFontSpec> made;
    bool fail = false;
};

// Records the events of a manager as "changed:<id>" and "removed:<id>", together with what the
// manager looked like during the call.
struct EventLog {
    // The lambdas capture this, so the log must stay where it was built; the scoped connections
    // below cut the link when the log is destroyed.
    explicit EventLog(CHighlightManager& mgr) {
        changed =
            mgr.HighlightChanged.connect([this](CHighlightManager* m, CHighlightEventArgs& a) {
                entries.push_back("changed:" + std::to_string(a.Item.Id));
                // The cache size at the time of the event shows whether RefreshAll cleared the
                // fonts before it announced the change.
                fontsDuringCall.push_back(a.Item.CachedFontCount());
                (void)m;
            });
        removed =
            mgr.HighlightRemoved.connect([this](CHighlightManager* m, CHighlightEventArgs& a) {
                entries.push_back("removed:" + std::to_string(a.Item.Id));
                namesDuringCall.push_back(a.Item.Name);
                // These lookups run inside the handler, so they show whether the style had already
                // left the manager when the event was raised.
                stillFound.push_back(m->FindHighlight(a.Item.Id) != nullptr);
                stillListed.push_back(m->IndexOf(&a.Item) >= 0);
            });
    }
    std::vector<std::string> entries;
    std::vector<int> fontsDuringCall;
    std::vector<QString> namesDuringCall;
    std::vector<bool> stillFound;
    std::vector<bool> stillListed;
    // Declared after the vectors, so the connections are destroyed first and no handler can write
    // to a vector that is already gone.
    boost::signals2::scoped_connection changed;
    boost::signals2::scoped_connection removed;
};

// Each attribute goes through its setter only when it is given, so its Set flag matches; with the
// default arguments the item has no flags. The style bits are assigned straight to Style because
// they have no flag.
std::unique_ptr<CHighlightItem> Style(const QString& name, quint32 text = kNone,
                                      quint32 back = kNone, quint32 bits = 0,
                                      const QString& face = {}) {
    auto item = std::make_unique<CHighlightItem>(name);
    if (text != kNone)
        item->SetTextColor(text);
    if (back != kNone)
        item->SetBackColor(back);
    item->Style = bits;
    if (!face.isEmpty())
        item->SetFontFace(face);
    return item;
}

constexpr quint32 Rgb(int r, int g, int b) {
    return CHighlightItem::Rgb(r, g, b);
}

} // namespace

// Red is the low byte, green is shifted by 8 and blue by 16: 0x12, 0x34, 0x56 gives 0x00563412.
TEST(HighlightItem, RgbLayoutIsRedInTheLowByte) {
    EXPECT_EQ(Rgb(0x12, 0x34, 0x56), 0x00563412u);
    EXPECT_EQ(Rgb(255, 0, 0), 0x000000FFu);
    EXPECT_EQ(Rgb(0, 0, 255), 0x00FF0000u);
}

TEST(HighlightManager, NewManagerHoldsTheTwelveDefaultStyles) {
    // In each row kNone means the colour is not set and nullptr means there is no face.
    struct Expected {
        qint32 id;
        const char* name;
        quint32 back;
        quint32 text;
        quint32 style;
        const char* face;
    };
    const quint32 B = CHighlightItem::Bold, I = CHighlightItem::Italic;
    const Expected table[] = {
        {1, "Bold", kNone, kNone, B, nullptr},
        {2, "Yellow Background", Rgb(255, 255, 0), kNone, 0, nullptr},
        {3, "Green Background", Rgb(0, 255, 0), kNone, 0, nullptr},
        {4, "Red Text", kNone, Rgb(255, 0, 0), 0, nullptr},
        {5, "Cool Blue", Rgb(128, 223, 255), Rgb(0, 80, 128), B, nullptr},
        {6, "Ice", Rgb(0, 80, 128), Rgb(255, 255, 255), B, nullptr},
        {7, "Typewriter", Rgb(255, 255, 255), Rgb(0, 0, 0), 0, "Desk Mono"},
        {8, "Low Priority", Rgb(192, 192, 192), Rgb(64, 64, 64), 0, nullptr},
        {9, "Urgent 1", Rgb(223, 255, 0), Rgb(255, 0, 0), B | I, nullptr},
        {10, "Urgent 2", Rgb(191, 0, 0), Rgb(223, 255, 0), B | I, nullptr},
        {11, "Contrast", Rgb(0, 0, 0), Rgb(255, 255, 255), B, nullptr},
        {12, "Passion", Rgb(80, 0, 159), Rgb(247, 136, 219), B, "Desk Sans"},
    };
    // The faces are the desktop's, as the window gives them.
    HighlightDefaultFaces::Set(QStringLiteral("Desk Mono"), QStringLiteral("Desk Sans"));
    // The faces must be set before construction because the defaults take them then; changing them
    // right after shows that the styles kept copies.
    CHighlightManager mgr;
    HighlightDefaultFaces::Set(QStringLiteral("monospace"), QStringLiteral("sans-serif"));
    // The twelve defaults use ids 1 to 12, so the next id is 13.
    ASSERT_EQ(mgr.Count(), 12);
    EXPECT_EQ(mgr.NextId(), 13);
    for (int i = 0; i < 12; ++i) {
        const Expected& e = table[i];
        SCOPED_TRACE(e.name);
        const CHighlightItem* item = mgr.At(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Id, e.id);
        EXPECT_EQ(mgr.FindHighlight(e.id), item);
        EXPECT_EQ(item->Name, QString::fromUtf8(e.name));
        // The expected flags are rebuilt from the row: a Set bit for each attribute that is given,
        // and no other bit.
        quint32 flags = 0;
        if (e.text != kNone)
            flags |= CHighlightItem::TextColorSet;
        if (e.back != kNone)
            flags |= CHighlightItem::BackColorSet;
        if (e.face)
            flags |= CHighlightItem::FontFaceSet;
        EXPECT_EQ(item->SetFlags, flags);
        // An unset colour must read 0, not the sentinel.
        EXPECT_EQ(item->TextColor, e.text == kNone ? 0u : e.text);
        EXPECT_EQ(item->BackColor, e.back == kNone ? 0u : e.back);
        EXPECT_EQ(item->Style, e.style);
        EXPECT_EQ(item->FontFace, e.face ? QString::fromUtf8(e.face) : QString());
    }
}

TEST(HighlightManager, IdsAreGivenOnceAndNotReusedWhileOpen) {
    CHighlightManager mgr;
    EventLog log(mgr);
    // The first style added after the defaults gets 13 and is placed at the end, at index 12.
    CHighlightItem* a = mgr.AddHighlight(Style("A"));
    EXPECT_EQ(a->Id, 13);
    EXPECT_EQ(mgr.NextId(), 14);
    EXPECT_EQ(mgr.At(12), a); // appended

    // Removing the newest style does not lower the counter, so 13 stays used up while the manager
    // lives.
    mgr.RemoveHighlight(13);
    EXPECT_EQ(mgr.FindHighlight(13), nullptr);
    EXPECT_EQ(mgr.Count(), 12);
    EXPECT_EQ(mgr.NextId(), 14);
    EXPECT_EQ(mgr.AddHighlight(Style("B"))->Id, 14); // 13 is not given out again

    // Removing a default in the middle does not make its id free either.
    mgr.RemoveHighlight(5);
    EXPECT_EQ(mgr.AddHighlight(Style("C"))->Id, 15);
    EXPECT_EQ(mgr.AddNewHighlight()->Name, "New Highlight");

    // Unknown ids and id 0 do nothing.
    const std::size_t events = log.entries.size();
    // Neither an id that cannot exist nor an unknown one raises an event.
    mgr.RemoveHighlight(0);
    mgr.RemoveHighlight(999);
    EXPECT_EQ(log.entries.size(), events);
    EXPECT_EQ(mgr.FindHighlight(0), nullptr);
    EXPECT_EQ(mgr.FindHighlight(-3), nullptr);
    // Adding raises no event.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"removed:13", "removed:5"}));

    // Unlike removal, Clear resets the counter, so numbering starts again at 1.
    mgr.Clear();
    EXPECT_EQ(mgr.Count(), 0);
    EXPECT_EQ(mgr.NextId(), 1);
    EXPECT_EQ(mgr.AddHighlight(Style("D"))->Id, 1);
}

// An id already in use is replaced by the next free one. A free id is kept as it is, and the
// counter moves past it: 40 gives 41.
TEST(HighlightManager, StyleWithAnIdInUseReceivesANewOne) {
    CHighlightManager mgr;
    auto dup = Style("Dup");
    dup->Id = 3;
    CHighlightItem* added = mgr.AddHighlight(std::move(dup));
    EXPECT_EQ(added->Id, 13);
    EXPECT_EQ(mgr.FindHighlight(3)->Name, "Green Background");
    auto high = Style("High");
    high->Id = 40;
    EXPECT_EQ(mgr.AddHighlight(std::move(high))->Id, 40);
    EXPECT_EQ(mgr.NextId(), 41);
}

TEST(HighlightManager, ReadingAgainGivesTheHighestDeletedIdOutAgain) {
    CHighlightManager mgr;
    // While the manager is open, deleting the highest id does not lower the counter.
    mgr.RemoveHighlight(12);
    EXPECT_EQ(mgr.NextId(), 13);

    // Saving and opening again: the file holds the styles alone.
    std::vector<std::unique_ptr<CHighlightItem>> read;
    // CopyStyleFrom copies only the style, which matches a file that holds styles alone.
    for (int i = 0; i < mgr.Count(); ++i) {
        auto copy = std::make_unique<CHighlightItem>();
        copy->CopyStyleFrom(*mgr.At(i));
        read.push_back(std::move(copy));
    }
    EventLog log(mgr);
    // The counter is worked out again from the styles read: with 11 styles it becomes 12, so the
    // deleted 12 is given out again.
    mgr.ReplaceAll(std::move(read));
    // Each of the 11 old styles raises a removed event, in list order.
    EXPECT_EQ(log.entries.size(), 11u); // every old style was removed with an event
    EXPECT_EQ(log.entries.front(), "removed:1");
    EXPECT_EQ(log.entries.back(), "removed:11");
    EXPECT_EQ(mgr.Count(), 11);
    EXPECT_EQ(mgr.NextId(), 12);
    EXPECT_EQ(mgr.AddHighlight(Style("Later"))->Id, 12);
}

TEST(HighlightManager, ReadingRepairsMissingAndRepeatedIdsAndRefreshes) {
    CHighlightManager mgr;
    std::vector<std::unique_ptr<CHighlightItem>> read;
    // The first 7 and the 2 are valid and unique, so they are kept. The repeated 7, the 0 and the
    // -4 get 8, 9 and 10 in list order, one past the highest kept id, and the next id becomes 11.
    const qint32 ids[] = {7, 7, 0, 2, -4};
    for (qint32 id : ids) {
        auto s = Style("S" + QString::number(id));
        s->Id = id;
        read.push_back(std::move(s));
    }
    // read[3] is the style with id 2. It gets a face flag but no face text, so the refresh done on
    // reading must drop the flag.
    read[3]->SetFlags |= CHighlightItem::FontFaceSet; // face flag with an empty face
    mgr.ReplaceAll(std::move(read));
    ASSERT_EQ(mgr.Count(), 5);
    const qint32 expected[] = {7, 8, 9, 2, 10};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mgr.At(i)->Id, expected[i]);
        EXPECT_EQ(mgr.FindHighlight(expected[i]), mgr.At(i));
    }
    EXPECT_EQ(mgr.NextId(), 11);
    EXPECT_FALSE(mgr.At(3)->HasFontFace());

    // Reading an empty list leaves nothing, and the counter goes back to 1.
    mgr.ReplaceAll({});
    EXPECT_EQ(mgr.Count(), 0);
    EXPECT_EQ(mgr.NextId(), 1);
}

TEST(HighlightItem, EffectiveColorsFallBackToTheSystemColors) {
    CHighlightItem plain("plain");
    // Before any call to SetSystemColors, the fallbacks are black text on white.
    EXPECT_EQ(plain.EffectiveTextColor(), Rgb(0, 0, 0));
    EXPECT_EQ(plain.EffectiveBackColor(), Rgb(255, 255, 255));
    // The system colours are static and shared by all items, so the last line of this test puts
    // the defaults back for later tests.
    CHighlightItem::SetSystemColors(Rgb(1, 2, 3), Rgb(4, 5, 6));
    EXPECT_EQ(plain.EffectiveTextColor(), Rgb(1, 2, 3));
    EXPECT_EQ(plain.EffectiveBackColor(), Rgb(4, 5, 6));
    // A colour value without its flag is not used.
    plain.TextColor = Rgb(9, 9, 9);
    EXPECT_EQ(plain.EffectiveTextColor(), Rgb(1, 2, 3));
    plain.SetTextColor(Rgb(9, 9, 9));
    plain.SetBackColor(Rgb(8, 8, 8));
    EXPECT_EQ(plain.EffectiveTextColor(), Rgb(9, 9, 9));
    EXPECT_EQ(plain.EffectiveBackColor(), Rgb(8, 8, 8));
    CHighlightItem::SetSystemColors(Rgb(0, 0, 0), Rgb(255, 255, 255));
}

// The cases show that SameAs is not symmetric. Whatever the incoming style sets on top of the
// existing one does not matter. Each attribute the existing style sets is compared with the
// incoming style's effective value, so existing black text equals incoming unset text, which falls
// back to black. Names and faces are compared with case, and the style bits must match exactly.
TEST(HighlightItem, SameAsComparesOnlyWhatTheExistingStyleSets) {
    const quint32 red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255), white = Rgb(255, 255, 255);
    struct Case {
        const char* what;
        std::unique_ptr<CHighlightItem> existing;
        std::unique_ptr<CHighlightItem> incoming;
        bool same;
    };
    Case cases[] = {
        {"identical", Style("A", red, blue, 1, "Verdana"), Style("A", red, blue, 1, "Verdana"),
         true},
        {"name differs in case", Style("A"), Style("a"), false},
        {"text colour differs", Style("A", red), Style("A", blue), false},
        {"incoming sets a colour the existing leaves unset", Style("A"), Style("A", red, blue),
         true},
        {"existing text colour vs incoming default", Style("A", Rgb(0, 0, 0)), Style("A"), true},
        {"existing text colour vs other incoming default", Style("A", red), Style("A"), false},
        {"existing back colour vs incoming default", Style("A", kNone, white), Style("A"), true},
        {"back colour differs", Style("A", kNone, red), Style("A", kNone, blue), false},
        {"face differs in case", Style("A", kNone, kNone, 0, "Verdana"),
         Style("A", kNone, kNone, 0, "verdana"), false},
        {"face only on incoming", Style("A"), Style("A", kNone, kNone, 0, "Verdana"), true},
        {"face only on existing", Style("A", kNone, kNone, 0, "Verdana"), Style("A"), false},
        {"style bits differ", Style("A", kNone, kNone, CHighlightItem::Bold),
         Style("A", kNone, kNone, CHighlightItem::Bold | CHighlightItem::Italic), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.existing->SameAs(*c.incoming), c.same);
    }
}

TEST(HighlightManager, AdoptStyleUsesTheFirstMatchOrAddsACopy) {
    CHighlightManager source;
    // The source is cleared so that it holds only the three styles below.
    source.Clear();
    CHighlightItem* srcTwin = source.AddHighlight(Style("Twin", Rgb(1, 1, 1)));
    CHighlightItem* srcNew =
        source.AddHighlight(Style("Only there", Rgb(2, 2, 2), Rgb(3, 3, 3), 5, "Mono"));
    CHighlightItem* srcBrokenFace = source.AddHighlight(Style("Broken face"));
    // A face flag with no face text; the copy made in the target should lose the flag.
    srcBrokenFace->SetFlags |= CHighlightItem::FontFaceSet;

    CHighlightManager target;
    target.Clear();
    target.AddHighlight(Style("Filler"));
    // A style that sets nothing matches any incoming style with the same name, so this first Twin
    // wins over the exact twin after it.
    CHighlightItem* first = target.AddHighlight(Style("Twin")); // sets nothing
    target.AddHighlight(Style("Twin", Rgb(1, 1, 1)));           // also matches
    EventLog log(target);

    // Only the Highlight id is read and written by AdoptStyle in these checks.
    struct Bookmark {
        qint32 Highlight = 0;
    };

    // Not in the source (also id 0): false, id kept.
    for (qint32 id : {0, 77}) {
        SCOPED_TRACE(id);
        Bookmark b{id};
        EXPECT_FALSE(target.AdoptStyle(b, source.Index()));
        EXPECT_EQ(b.Highlight, id);
    }

    Bookmark twin{srcTwin->Id};
    EXPECT_TRUE(target.AdoptStyle(twin, source.Index()));
    // The first match is used and nothing is added.
    EXPECT_EQ(twin.Highlight, first->Id);
    EXPECT_EQ(target.Count(), 3);

    // With no match a copy is added at the end, takes the next id, and the counter moves on by
    // one.
    const qint32 next = target.NextId();
    Bookmark fresh{srcNew->Id};
    EXPECT_TRUE(target.AdoptStyle(fresh, source.Index()));
    EXPECT_EQ(fresh.Highlight, next);
    EXPECT_EQ(target.NextId(), next + 1);
    ASSERT_EQ(target.Count(), 4);
    const CHighlightItem* copy = target.At(3);
    EXPECT_EQ(target.FindHighlight(next), copy);
    EXPECT_NE(copy, srcNew);
    EXPECT_EQ(copy->Name, "Only there");
    EXPECT_EQ(copy->SetFlags, srcNew->SetFlags);
    EXPECT_EQ(copy->TextColor, Rgb(2, 2, 2));
    EXPECT_EQ(copy->BackColor, Rgb(3, 3, 3));
    EXPECT_EQ(copy->Style, 5u);
    EXPECT_EQ(copy->FontFace, "Mono");

    // Pasting the same style again finds the copy.
    Bookmark again{srcNew->Id};
    EXPECT_TRUE(target.AdoptStyle(again, source.Index()));
    EXPECT_EQ(again.Highlight, next);
    EXPECT_EQ(target.Count(), 4);

    // The copy is refreshed: a face flag without a face is dropped.
    Bookmark broken{srcBrokenFace->Id};
    EXPECT_TRUE(target.AdoptStyle(broken, source.Index()));
    EXPECT_FALSE(target.FindHighlight(broken.Highlight)->HasFontFace());
    // Only the copy is refreshed; the source style keeps its flag.
    EXPECT_TRUE(srcBrokenFace->HasFontFace());

    EXPECT_TRUE(log.entries.empty()); // adopting raises no event
}

// The incoming id is ignored. A match through SameAs returns the existing style, here Bold with id
// 1. A style with no match gets the next free id, even when its own id 2 belongs to another style.
TEST(HighlightManager, MergeStyleReusesAMatchOrAddsWithANewId) {
    CHighlightManager mgr;
    auto bold = Style("Bold", kNone, kNone, CHighlightItem::Bold);
    bold->Id = 99;
    EXPECT_EQ(mgr.MergeStyle(std::move(bold)), mgr.FindHighlight(1));
    EXPECT_EQ(mgr.Count(), 12);

    auto other = Style("Other");
    other->Id = 2; // the id of another document means nothing here
    CHighlightItem* added = mgr.MergeStyle(std::move(other));
    EXPECT_EQ(added->Id, 13);
    EXPECT_EQ(mgr.FindHighlight(2)->Name, "Yellow Background");
}

TEST(HighlightManager, RemovedIsRaisedAfterTheStyleLeftTheManager) {
    CHighlightManager mgr;
    EventLog log(mgr);
    // The event comes after the style has left the list and the lookup, yet the handler can still
    // read its Name, so the object lives until the handlers return.
    mgr.RemoveHighlight(7);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"removed:7"}));
    EXPECT_EQ(log.namesDuringCall, (std::vector<QString>{"Typewriter"}));
    EXPECT_EQ(log.stillFound, (std::vector<bool>{false}));
    EXPECT_EQ(log.stillListed, (std::vector<bool>{false}));
}

TEST(HighlightManager, EventOrderOfClearRefreshAllAndChanges) {
    struct Case {
        const char* what;
        void (*act)(CHighlightManager&);
        std::vector<std::string> expected;
    };
    // Clear removes from first to last, but RefreshAll announces from last to first. Each Change
    // call raises exactly one event. Rename is static and raises no manager event, and
    // LoadDefaults on a manager that already holds the defaults raises nothing.
    const Case cases[] = {
        {"Clear removes first to last",
         [](CHighlightManager& m) { m.Clear(); },
         {"removed:1", "removed:2", "removed:3", "removed:4", "removed:5", "removed:6", "removed:7",
          "removed:8", "removed:9", "removed:10", "removed:11", "removed:12"}},
        {"RefreshAll changes last to first",
         [](CHighlightManager& m) { m.RefreshAll(); },
         {"changed:12", "changed:11", "changed:10", "changed:9", "changed:8", "changed:7",
          "changed:6", "changed:5", "changed:4", "changed:3", "changed:2", "changed:1"}},
        {"each change raises one event",
         [](CHighlightManager& m) {
             m.ChangeTextColor(*m.FindHighlight(2), Rgb(1, 2, 3));
             m.ChangeBackColor(*m.FindHighlight(3), Rgb(1, 2, 3));
             m.ChangeFontFace(*m.FindHighlight(4), "Verdana");
             m.ChangeStyleBit(*m.FindHighlight(5), CHighlightItem::Underline, true);
         },
         {"changed:2", "changed:3", "changed:4", "changed:5"}},
        {"adding, renaming and LoadDefaults raise nothing",
         [](CHighlightManager& m) {
             m.AddHighlight(Style("x"));
             CHighlightManager::Rename(*m.FindHighlight(1), "Renamed");
             m.LoadDefaults();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHighlightManager mgr;
        EventLog log(mgr);
        c.act(mgr);
        EXPECT_EQ(log.entries, c.expected);
    }
}

TEST(HighlightManager, ChangesSetTheAttributeAndItsFlag) {
    CHighlightManager mgr;
    CHighlightItem& bold = *mgr.FindHighlight(1);
    mgr.ChangeTextColor(bold, Rgb(10, 20, 30));
    EXPECT_TRUE(bold.HasTextColor());
    EXPECT_EQ(bold.TextColor, Rgb(10, 20, 30));
    mgr.ChangeBackColor(bold, Rgb(40, 50, 60));
    EXPECT_TRUE(bold.HasBackColor());
    mgr.ChangeFontFace(bold, "Mono");
    EXPECT_TRUE(bold.HasFontFace());
    EXPECT_EQ(bold.FontFace, "Mono");
    // An empty face stands for the "<Default>" choice: it clears the flag and the text.
    mgr.ChangeFontFace(bold, QString()); // "<Default>"
    EXPECT_FALSE(bold.HasFontFace());
    EXPECT_TRUE(bold.FontFace.isEmpty());
    // ChangeStyleBit sets or clears one bit and keeps the rest, so Bold becomes Strikeout alone.
    mgr.ChangeStyleBit(bold, CHighlightItem::Strikeout, true);
    mgr.ChangeStyleBit(bold, CHighlightItem::Bold, false);
    EXPECT_EQ(bold.Style, CHighlightItem::Strikeout);
    EXPECT_EQ(bold.Id, 1);
}

// The cache is keyed by scale. The same scale returns the same pointer, another scale builds a new
// font, and the factory is called twice in all.
TEST(HighlightItem, FontsAreDescribedAndCachedPerScale) {
    FakeFontFactory factory;
    CHighlightItem item("x");
    item.Style = CHighlightItem::Italic | CHighlightItem::Strikeout;
    IHighlightFont* f100 = item.GetFont(100, factory);
    ASSERT_NE(f100, nullptr);
    EXPECT_EQ(item.GetFont(100, factory), f100);
    IHighlightFont* f150 = item.GetFont(150, factory);
    EXPECT_NE(f150, f100);
    ASSERT_EQ(factory.made.size(), 2u);
    const CHighlightFontSpec& fontSpec = factory.made[0];
    EXPECT_EQ(fontSpec.Scale, 100);
    EXPECT_FALSE(fontSpec.HasFace);
    // A weight of 0 asks for the default weight; a bold style asks for 700, as the next test
    // shows.
    EXPECT_EQ(fontSpec.Weight, 0); // not bold: the default weight
    EXPECT_TRUE(fontSpec.Italic);
    EXPECT_FALSE(fontSpec.Underline);
    EXPECT_TRUE(fontSpec.Strikeout);
    EXPECT_EQ(item.CachedFontCount(), 2);

    item.ClearFontCache();
    EXPECT_EQ(item.CachedFontCount(), 0);

    // A failed font is not stored, so the next request calls the factory again.
    factory.fail = true;
    EXPECT_EQ(item.GetFont(100, factory), nullptr);
    EXPECT_EQ(item.CachedFontCount(), 0); // a failed font is not cached
    factory.fail = false;
    EXPECT_NE(item.GetFont(100, factory), nullptr);
}

TEST(HighlightItem, FontSpecFaceWeightAndHeight) {
    CHighlightItem item("x");
    item.Style = CHighlightItem::Bold | CHighlightItem::Underline;
    // The face is cut to MaxFaceLength characters: 31, as the expected text shows.
    item.SetFontFace("An Extremely Long Font Face Name That Overflows");
    const CHighlightFontSpec fontSpec = item.FontSpec(125);
    EXPECT_TRUE(fontSpec.HasFace);
    EXPECT_EQ(fontSpec.Face, QString("An Extremely Long Font Face Nam"));
    EXPECT_EQ(fontSpec.Face.size(), CHighlightItem::MaxFaceLength);
    EXPECT_EQ(fontSpec.Weight, 700);
    EXPECT_TRUE(fontSpec.Underline);

    // A face text without its flag is not used.
    item.SetFlags &= ~CHighlightItem::FontFaceSet;
    EXPECT_FALSE(item.FontSpec(100).HasFace);

    struct Case {
        int scale, ascent, height;
    };
    // Each case equals the negated integer quotient of ascent * scale / 100. For example 13 * 150
    // / 100 = 19.5, cut to 19, which gives -19; 1 * 175 / 100 = 1.75 gives -1.
    const Case cases[] = {{125, 13, -16}, {150, 13, -19}, {200, 12, -24}, {175, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        CHighlightFontSpec s;
        s.Scale = c.scale;
        EXPECT_EQ(s.ScaledHeight(c.ascent), c.height);
    }
}

TEST(HighlightManager, RefreshAllDropsCachedFontsBeforeAnnouncing) {
    FakeFontFactory factory;
    CHighlightManager mgr;
    // Fill the cache of every style so the test can see whether RefreshAll empties it.
    for (int i = 0; i < mgr.Count(); ++i)
        mgr.At(i)->GetFont(100, factory);
    EventLog log(mgr);
    mgr.RefreshAll();
    ASSERT_EQ(log.fontsDuringCall.size(), 12u);
    // Every style must have an empty cache by the time its changed event is raised.
    for (int n : log.fontsDuringCall)
        EXPECT_EQ(n, 0);
}

TEST(HighlightItem, RefreshDropsTheFaceFlagOnlyWhenTheFaceIsEmpty) {
    FakeFontFactory factory;
    CHighlightItem item("x");
    // A face flag with an empty face; Refresh must drop that flag, keep the others, and empty the
    // cache.
    item.SetFlags = CHighlightItem::FontFaceSet | CHighlightItem::TextColorSet;
    item.GetFont(100, factory);
    item.Refresh();
    EXPECT_EQ(item.SetFlags, CHighlightItem::TextColorSet);
    EXPECT_EQ(item.CachedFontCount(), 0);
    // With face text present, Refresh keeps the flag.
    item.SetFontFace("Verdana");
    item.Refresh();
    EXPECT_TRUE(item.HasFontFace());
}

TEST(HighlightManager, MenuCommandsMapToStyleNumbers) {
    CHighlightManager mgr;
    struct Case {
        int command;
        qint32 listId; // -1: no style for it
        qint32 treeId;
    };
    // From this table: list commands 32972 to 32983 give ids 1 to 12, and 32913 gives 0, meaning
    // no highlight. Tree commands 33072 to 33083 and 33172 do the same. A command one past the
    // last style, or outside its own range, gives -1.
    const Case cases[] = {
        {32913, 0, -1},  {33172, -1, 0},  {32972, 1, -1},  {32983, 12, -1},
        {32984, -1, -1}, {33072, -1, 1},  {33083, -1, 12}, {33084, -1, -1},
        {33071, -1, -1}, {33171, -1, -1}, {32971, -1, -1}, {32912, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(mgr.IdForListCommand(c.command), c.listId);
        EXPECT_EQ(mgr.IdForTreeCommand(c.command), c.treeId);
    }
    // With more than 100 styles the ranges are full: style 100 has no command.
    for (int i = 0; i < 100; ++i)
        mgr.AddHighlight(Style("more"));
    EXPECT_EQ(mgr.IdForListCommand(33071), mgr.At(99)->Id);
    EXPECT_EQ(mgr.IdForTreeCommand(33171), mgr.At(99)->Id);
    EXPECT_EQ(CHighlightManager::StyleNumberFromListCommand(33072), -1);
    EXPECT_EQ(CHighlightManager::StyleNumberFromTreeCommand(33172), -1);
}

TEST(HighlightManager, CommandsGiveBookmarksAndFoldersAStyle) {
    CFolder folder("F");
    std::vector<CBookmark*> bookmarks;
    for (int i = 0; i < 3; ++i) {
        auto* b = new CBookmark(QString("https://example.org/%1").arg(i));
        folder.AddBookmark(b);
        bookmarks.push_back(b);
    }
    // One bookmark already has id 4, so applying 4 changes only the other two.
    bookmarks[1]->Highlight = 4;
    std::vector<CBookmark*> changed;
    boost::signals2::scoped_connection c = folder.BookmarkChanged.connect(
        [&](CFolder*, CBookmarkEventArgs& a) { changed.push_back(a.Bookmark); });

    CHighlightManager mgr;
    const qint32 id = mgr.IdForListCommand(32975); // style number 3
    EXPECT_EQ(id, 4);
    // It returns true when any bookmark changed, and raises BookmarkChanged only for those that
    // did.
    EXPECT_TRUE(CHighlightManager::ApplyToBookmarks(bookmarks, id));
    EXPECT_EQ(changed, (std::vector<CBookmark*>{bookmarks[0], bookmarks[2]}));
    for (const CBookmark* b : bookmarks)
        EXPECT_EQ(b->Highlight, 4);
    changed.clear();
    // When nothing changes it returns false and raises no event.
    EXPECT_FALSE(CHighlightManager::ApplyToBookmarks(bookmarks, id));
    EXPECT_TRUE(changed.empty());
    EXPECT_TRUE(CHighlightManager::ApplyToBookmarks({bookmarks[0]}, 0)); // "&No highlight"
    EXPECT_EQ(bookmarks[0]->Highlight, 0);

    // Removing a style leaves the ids in place.
    mgr.RemoveHighlight(4);
    EXPECT_EQ(bookmarks[1]->Highlight, 4);
    EXPECT_EQ(mgr.FindHighlight(bookmarks[1]->Highlight), nullptr);

    changed.clear();
    // Tree command 33073 gives id 2. Applying the same id again returns false, and folders raise
    // no BookmarkChanged.
    EXPECT_TRUE(CHighlightManager::ApplyToFolder(folder, mgr.IdForTreeCommand(33073)));
    EXPECT_EQ(folder.Highlight, 2);
    EXPECT_FALSE(CHighlightManager::ApplyToFolder(folder, 2));
    EXPECT_TRUE(changed.empty()); // no event for folders
}

TEST(HighlightManager, AdoptStyleOfAPastedBookmark) {
    CHighlightManager source;
    // A slightly different yellow, so the target's style 2 no longer matches.
    source.ChangeBackColor(*source.FindHighlight(2), Rgb(250, 250, 0)); // yellow, but not quite
    CHighlightManager target;
    CBookmark same, differs;
    same.Highlight = 9;
    differs.Highlight = 2;
    // Style 9 is the same in both managers, so the id stays.
    EXPECT_TRUE(target.AdoptStyle(same, source.Index()));
    EXPECT_EQ(same.Highlight, 9);
    EXPECT_TRUE(target.AdoptStyle(differs, source.Index()));
    // With no match, a copy with the source's name and colour is added under the next id, 13.
    EXPECT_EQ(differs.Highlight, 13);
    EXPECT_EQ(target.FindHighlight(13)->Name, "Yellow Background");
    EXPECT_EQ(target.FindHighlight(13)->BackColor, Rgb(250, 250, 0));
}

TEST(HighlightManager, FaceListLeavesOutVerticalFacesAndShowsDefault) {
    // The faces of the default styles among the desktop's.
    const QString general = HighlightDefaultFaces::General();
    const QString fixed = HighlightDefaultFaces::Fixed();
    // "<Default>" is put first, and names that start with '@' are left out.
    const QStringList choices =
        CHighlightManager::FaceChoices({general, "@MS Gothic", fixed, "DejaVu Sans"});
    EXPECT_EQ(choices, (QStringList{"<Default>", general, fixed, "DejaVu Sans"}));
    CHighlightManager mgr;
    struct Case {
        qint32 id;
        int index;
    };
    // Style 1 has no face and shows "<Default>"; Typewriter shows the fixed face, and Passion the
    // general one.
    const Case cases[] = {{1, 0}, {7, 2}, {12, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CHighlightManager::FaceChoiceIndex(*mgr.FindHighlight(c.id), choices), c.index);
    }
    // A face the list does not hold shows "<Default>".
    mgr.ChangeFontFace(*mgr.FindHighlight(1), "Missing Face");
    EXPECT_EQ(CHighlightManager::FaceChoiceIndex(*mgr.FindHighlight(1), choices), 0);
}

TEST(HighlightManager, MenusOfferAtMostOneHundredStyles) {
    // A menu's no-highlight command gives its first style command; an unknown command gives -1.
    EXPECT_EQ(CHighlightManager::FirstCommandForMenu(32913), 32972);
    EXPECT_EQ(CHighlightManager::FirstCommandForMenu(33172), 33072);
    EXPECT_EQ(CHighlightManager::FirstCommandForMenu(32912), -1);
    CHighlightManager mgr;
    std::vector<CHighlightManager::MenuEntry> entries = mgr.MenuEntries(32972);
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(entries[0].Command, 32972);
    EXPECT_EQ(entries[0].StyleId, 1);
    EXPECT_EQ(entries[11].Command, 32983);
    EXPECT_EQ(entries[11].StyleId, 12);
    // That makes 107 styles, but the menu is capped at 100 entries, the last one on 33171.
    for (int i = 0; i < 95; ++i)
        mgr.AddHighlight(Style("more"));
    entries = mgr.MenuEntries(33072);
    ASSERT_EQ(entries.size(), 100u);
    EXPECT_EQ(entries.back().Command, 33171);
    EXPECT_EQ(entries.back().StyleId, mgr.At(99)->Id);
}
