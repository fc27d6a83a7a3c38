/*
 * Tests CTagManager's id rules, the defaults of a new document, lookup by name, turning typed text
 * into tag ids with and without prompting, remapping ids that come from another name source,
 * removing unknown ids, sorting, and importing a text file of tags. The helpers build id lists,
 * load the 29 default tags, stand in for another document's names through ITagNames, write files
 * into a temporary folder, and list only the tags a test created. Because the defaults take ids 1
 * to 29, NamesFrom(mgr, 30) gives just the tags a case added, in manager order.
 */
#include "common/StringTable.h"
#include "store/TagManager.h"
#include "support/Fakes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QList<qint32> Ids(std::initializer_list<qint32> ids) {
    return QList<qint32>(ids);
}

// Compared as standard vectors: comparing two empty QLists hands memcmp a null pointer.
std::vector<qint32> Vec(const QList<qint32>& ids) {
    return {ids.begin(), ids.end()};
}

// A manager with the tags of a new document.
struct DefaultTags {
    DefaultTags() {
        // Clear comes before LoadDefaults, so ids start again at 1 and the defaults take ids 1 to
        // 29.
        mgr.Clear();
        mgr.LoadDefaults();
    }
    CTagManager mgr;
};

// A name table standing for another document's tag manager.
struct NameTable : ITagNames {
    // Returns false and leaves name as it was when the id is missing; otherwise it copies the
    // stored name.
    bool FindTagName(int id, QString& name) const override {
        auto it = names.find(id);
        if (it == names.end())
            return false;
        name = it->second;
        return true;
    }
    std::map<int, QString> names;
};

QString WriteFile(const QTemporaryDir& dir, const char* fileName, const QByteArray& bytes) {
    // The QFile closes when f goes out of scope, so the bytes are written before the caller reads
    // the path. A failed open is reported with EXPECT, and the test goes on.
    const QString path = dir.filePath(QString::fromUtf8(fileName));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Walks the tags in the manager's own order and keeps those whose id is at least firstId.
QStringList NamesFrom(const CTagManager& mgr, qint32 firstId) {
    QStringList names;
    for (const CTagItem* tag : mgr.Tags())
        if (tag->Id >= firstId)
            names.append(tag->Name);
    return names;
}

} // namespace

// The defaults are numbered 1 to 29 in alphabetical order. CreateTag takes NextId and then raises
// it by one: 30 becomes 31.
TEST(TagManager, NewDocumentHasTwentyNineTagsInOrder) {
    const char* expected[] = {"Art",       "Business",    "Community", "Design",   "Development",
                              "Education", "Free",        "Fun",       "Games",    "Hardware",
                              "HowTo",     "Internet",    "Money",     "Music",    "News",
                              "Pictures",  "Programming", "Reference", "Research", "Resources",
                              "Science",   "Search",      "Shops",     "Software", "Technology",
                              "Tips",      "Tools",       "Tutorials", "Videos"};
    DefaultTags d;
    ASSERT_EQ(d.mgr.Count(), 29);
    for (int i = 0; i < 29; ++i) {
        SCOPED_TRACE(expected[i]);
        const CTagItem* tag = d.mgr.FindTag(i + 1);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->Name, QString::fromUtf8(expected[i]));
    }
    EXPECT_EQ(d.mgr.NextId(), 30);
    EXPECT_EQ(d.mgr.CreateTag("Extra")->Id, 30);
    EXPECT_EQ(d.mgr.NextId(), 31);
    EXPECT_EQ(StringTable::Text(CTagManager::TagListFilterId), "Text Files (*.txt)|*.txt||");
}

// Ids are never handed out again while the manager is open. After 2 is removed, the next new tag
// gets 3. RemoveTag returns false for an id that is gone or for 0.
TEST(TagManager, IdsOnlyGrowWhileOpen) {
    CTagManager mgr;
    EXPECT_EQ(mgr.NextId(), 1);
    EXPECT_EQ(mgr.Count(), 0);
    EXPECT_EQ(mgr.CreateTag("  Padded  ")->Name, "Padded"); // trimmed
    EXPECT_EQ(mgr.CreateTag("B")->Id, 2);
    EXPECT_TRUE(mgr.RemoveTag(2));
    EXPECT_FALSE(mgr.RemoveTag(2));
    EXPECT_FALSE(mgr.RemoveTag(0));
    EXPECT_EQ(mgr.FindTag(2), nullptr);
    EXPECT_EQ(mgr.CreateTag("C")->Id, 3); // 2 is not given out again

    // A tag that comes with an id keeps it unless it is taken.
    EXPECT_EQ(mgr.AddTag(std::make_unique<CTagItem>("Taken", 3))->Id, 4);
    // AddTag keeps a requested id only when it is free and positive. The taken 3 becomes 4. The
    // free 50 is kept and lifts NextId to 51, and -2 gets that 51. Clear sets NextId back to 1.
    EXPECT_EQ(mgr.FindTag(3)->Name, "C");
    EXPECT_EQ(mgr.AddTag(std::make_unique<CTagItem>("Far", 50))->Id, 50);
    EXPECT_EQ(mgr.NextId(), 51);
    EXPECT_EQ(mgr.AddTag(std::make_unique<CTagItem>("Negative", -2))->Id, 51);

    mgr.Clear();
    EXPECT_EQ(mgr.Count(), 0);
    EXPECT_EQ(mgr.NextId(), 1);
}

// ReplaceAll drops every current tag, including the defaults, and keeps the read objects
// themselves, as the pointer checks show. An id that is repeated or 0 gets the next free id. For
// example, 3 is kept, the second 3 becomes 4 and 0 becomes 5, so NextId is 6. With gaps, the
// highest id, 9, gives NextId 10.
TEST(TagManager, ReadingSetsNextIdAboveTheHighestIdRead) {
    struct Case {
        const char* what;
        std::vector<std::pair<qint32, const char*>> read;
        std::vector<qint32> ids; // ids after reading, in the order read
        qint32 nextId;
    };
    const Case cases[] = {
        {"nothing read", {}, {}, 1},
        {"gaps", {{4, "d"}, {2, "b"}, {9, "i"}}, {4, 2, 9}, 10},
        {"repeated and missing ids get new ones", {{3, "a"}, {3, "b"}, {0, "c"}}, {3, 4, 5}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultTags d;
        std::vector<std::unique_ptr<CTagItem>> read;
        std::vector<CTagItem*> raw;
        for (const auto& [id, name] : c.read) {
            read.push_back(std::make_unique<CTagItem>(QString::fromUtf8(name), id));
            raw.push_back(read.back().get());
        }
        d.mgr.ReplaceAll(std::move(read));
        EXPECT_EQ(d.mgr.Count(), int(c.ids.size()));
        for (std::size_t i = 0; i < raw.size(); ++i) {
            EXPECT_EQ(raw[i]->Id, c.ids[i]);
            EXPECT_EQ(d.mgr.FindTag(c.ids[i]), raw[i]);
        }
        EXPECT_EQ(d.mgr.NextId(), c.nextId);
    }
}

TEST(TagManager, FindByNameIgnoresCaseAndSurroundingSpace) {
    // The manager finds a tag stored with spaces around its name: "spaced" finds it at id 30.
    DefaultTags d;
    d.mgr.AddTag(std::make_unique<CTagItem>("  Spaced\t", 0)); // as a file may hold it
    struct Case {
        const char* name;
        qint32 id; // 0: not found
    };
    // Matching trims both names and ignores case, but the whole name must match: "Ar", "Arts" and
    // "How To" find nothing, and neither do an empty or blank name.
    const Case cases[] = {
        {"Art", 1}, {"art", 1},  {"  ART  ", 1}, {"howto", 11}, {"spaced", 30},
        {"Ar", 0},  {"Arts", 0}, {"", 0},        {"   ", 0},    {"How To", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CTagItem* tag = d.mgr.FindByName(QString::fromUtf8(c.name));
        EXPECT_EQ(tag ? tag->Id : 0, c.id);
    }
    // Two tags that differ only in case (possible in a file): the first in map order.
    CTagManager mgr;
    // "ZED" has the lower id, 2, so it is found before "zed" at 5.
    mgr.AddTag(std::make_unique<CTagItem>("zed", 5));
    mgr.AddTag(std::make_unique<CTagItem>("ZED", 2));
    EXPECT_EQ(mgr.FindByName("Zed")->Id, 2);
}

// AddTagsFromText splits on whitespace and replaces the ids rather than adding to them. It keeps
// the order and any repeats, and creates unknown words without asking. Trace: Fresh is new at 30,
// art is 1, fresh matches Fresh at 30, and Other is new at 31.
TEST(TagManager, AddTagsFromTextFindsOrCreatesWithoutAsking) {
    struct Case {
        const char* text;
        QList<qint32> ids;
        QStringList created; // names of the tags created, in id order
    };
    const Case cases[] = {
        {"Art News", Ids({1, 15}), {}},
        {"art ART", Ids({1, 1}), {}},
        {"  Art   News  ", Ids({1, 15}), {}},
        {"", Ids({}), {}},
        {"Fresh art fresh Other", Ids({30, 1, 30, 31}), {"Fresh", "Other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DefaultTags d;
        CTags tags(&d.mgr);
        tags.Ids = Ids({5, 6, 7}); // replaced, not added to
        d.mgr.AddTagsFromText(tags, QString::fromUtf8(c.text));
        EXPECT_EQ(Vec(tags.Ids), Vec(c.ids));
        EXPECT_EQ(NamesFrom(d.mgr, 30), c.created);
    }
}

// ApplyTypedTags asks once about each unknown word. Yes creates the tag, No leaves the word out,
// and Cancel returns false with the ids unchanged. A tag created by an earlier Yes stays in the
// manager, as "one" does in the Cancel case.
TEST(TagManager, TypedTagsAskForUnknownWords) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<PromptAnswer> answers;
        bool applied;
        QList<qint32> ids; // the set afterwards
        QStringList asked; // the words asked about
        QStringList created;
    };
    const Case cases[] = {
        {"known words, one twice in lower case", "News art Art", {}, true, Ids({15, 1, 1}), {}, {}},
        {"blank text clears", "   ", {}, true, Ids({}), {}, {}},
        {"Yes creates",
         "Art Gadgets",
         {PromptAnswer::Yes},
         true,
         Ids({1, 30}),
         {"Gadgets"},
         {"Gadgets"}},
        {"No skips", "Gadgets Art", {PromptAnswer::No}, true, Ids({1}), {"Gadgets"}, {}},
        {"created word is known afterwards",
         "new1 NEW1",
         {PromptAnswer::Yes},
         true,
         Ids({30, 30}),
         {"new1"},
         {"new1"}},
        {"Cancel keeps the set",
         "Art one two",
         {PromptAnswer::Yes, PromptAnswer::Cancel},
         false,
         Ids({2, 3}),
         {"one", "two"},
         {"one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultTags d;
        CTags tags(&d.mgr);
        tags.Ids = Ids({2, 3});
        ScriptedPrompter prompter;
        for (PromptAnswer a : c.answers)
            prompter.Then(a);
        EXPECT_EQ(d.mgr.ApplyTypedTags(tags, QString::fromUtf8(c.text), prompter), c.applied);
        EXPECT_EQ(Vec(tags.Ids), Vec(c.ids));
        // Every scripted answer must be used up, so the manager asked exactly as many questions as
        // there are answers.
        EXPECT_TRUE(prompter.answers.empty());
        QStringList asked;
        for (const PromptRecord& r : prompter.asked) {
            EXPECT_EQ(r.messageId, 288);
            EXPECT_EQ(r.buttons, PromptButtons::YesNoCancel);
            EXPECT_EQ(r.icon, PromptIcon::Question);
            // The word asked about is taken from between the first pair of single quotes in the
            // question.
            asked.append(r.text.section(u'\'', 1, 1));
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(NamesFrom(d.mgr, 30), c.created);
    }
}

TEST(TagManager, UnknownTagQuestionText) {
    // Checks the exact text of the question about an unknown tag.
    DefaultTags d;
    CTags tags(&d.mgr);
    ScriptedPrompter prompter;
    prompter.Then(PromptAnswer::No);
    d.mgr.ApplyTypedTags(tags, "Gizmo", prompter);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text,
              "The tag 'Gizmo' doesn't exist. Do you want to create it?\n\nClick Yes to create "
              "the tag.\nClick No to skip the tag.\nClick Cancel to edit the tags.");
}

// RemapFrom looks up each id's name in the source, then finds that name in the target without
// regard to case, or creates it. MUSIC becomes Music at 14, and zebra becomes a new tag at 30. An
// id the source does not know, 42, stays as it is, and the set's Manager becomes the target. Text
// leaves out 42, because the target has no tag with that id.
TEST(TagManager, RemapFromAnotherDocument) {
    DefaultTags target;
    NameTable source;
    source.names = {{7, "Art"}, {8, "zebra"}, {9, "MUSIC"}};

    CTags tags(&source);
    tags.Ids = Ids({7, 8, 42, 9, 7});
    target.mgr.RemapFrom(tags, nullptr); // the set's own manager is the source
    // Art -> 1, zebra -> new tag 30, 42 unknown stays, MUSIC -> Music 14, in place.
    EXPECT_EQ(Vec(tags.Ids), Vec(Ids({1, 30, 42, 14, 1})));
    EXPECT_EQ(target.mgr.FindTag(30)->Name, "zebra");
    EXPECT_EQ(tags.Manager, &target.mgr);
    EXPECT_EQ(tags.Text(), "Art zebra Music Art");

    // With a source given, the set's manager is not asked.
    NameTable other;
    other.names = {{1, "Videos"}};
    CTags pasted(&target.mgr);
    pasted.Ids = Ids({1, 2});
    // The other source names only id 1, as Videos, so 1 becomes 29 and 2 stays. Nothing is
    // created, so Count stays at 30.
    target.mgr.RemapFrom(pasted, &other);
    EXPECT_EQ(Vec(pasted.Ids), Vec(Ids({29, 2})));
    EXPECT_EQ(target.mgr.Count(), 30);
}

TEST(TagManager, RemapBetweenTwoManagers) {
    CTagManager source;
    source.AddTag(std::make_unique<CTagItem>("Art", 7));
    // The id 7 lifted NextId, so Only-there gets 8. In the empty manager both names are created as
    // 1 and 2, in the set's order.
    source.CreateTag("Only-there");
    CTagManager empty;
    CTags tags(&source);
    tags.Ids = Ids({7, 8});
    empty.RemapFrom(tags, &source);
    EXPECT_EQ(Vec(tags.Ids), Vec(Ids({1, 2})));
    EXPECT_EQ(tags.Text(), "Art Only-there");
}

TEST(TagManager, RemoveUnknownIdsAfterDeletingTags) {
    // RemoveUnknownIds drops every id with no tag: both copies of the removed 3, and 99. It
    // returns true only when something was dropped.
    DefaultTags d;
    CTags tags(&d.mgr);
    tags.Ids = Ids({3, 5, 3, 99});
    EXPECT_TRUE(d.mgr.RemoveTag(3));
    EXPECT_TRUE(d.mgr.RemoveUnknownIds(tags));
    EXPECT_EQ(Vec(tags.Ids), Vec(Ids({5})));
    EXPECT_FALSE(d.mgr.RemoveUnknownIds(tags));
}

TEST(TagManager, SortedTagsAreAlphabeticalWithoutRegardToCase) {
    // SortedTags orders the tags by name without regard to case, whatever their ids.
    CTagManager mgr;
    mgr.CreateTag("beta");
    mgr.CreateTag("Alpha");
    mgr.CreateTag("gamma");
    mgr.CreateTag("Delta");
    QStringList names;
    for (const CTagItem* tag : mgr.SortedTags())
        names.append(tag->Name);
    EXPECT_EQ(names, (QStringList{"Alpha", "beta", "Delta", "gamma"}));
}

// Each line is trimmed and each inner whitespace character becomes one underscore, so "a  b" gives
// "a__b". Blank lines and names the manager already knows, in any case, add nothing. An empty file
// still returns true.
TEST(TagManager, ImportTagListReadsPiecesOfLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 300 characters come out as pieces of 127, 127 and 46. The second piece of 127 has the same
    // name as the first, so only two tags are added.
    const QByteArray longLine(300, 'x');
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList added;
    };
    const Case cases[] = {
        {"blank line and two words", "\nhello world\n", {"hello_world"}},
        {"known names are skipped", "art\r\nNEWS\r\nFresh\r\nfresh\r\n", {"Fresh"}},
        {"pieces are trimmed", "  a  b  \n\t\n", {"a__b"}},
        {"no final line break", "last", {"last"}},
        {"UTF-8 with byte-order mark",
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9",
         {"Caf\xC3\xA9"}},
        {"long line gives one tag per piece",
         longLine + "\n",
         {QString(127, u'x'), QString(46, u'x')}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultTags d;
        const QString path = WriteFile(dir, "tags.txt", c.bytes);
        EXPECT_TRUE(d.mgr.ImportTagList(path));
        EXPECT_EQ(NamesFrom(d.mgr, 30), c.added);
    }
}

TEST(TagManager, ImportTagListHonoursAUtf16ByteOrderMark) {
    QTemporaryDir dir;
    QByteArray bytes("\xFF\xFE", 2);
    const QString text = "Eins\nZwei Drei\n";
    // The UTF-16 code units are copied in the host's byte order, which matches the FF FE mark on a
    // little-endian machine.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    DefaultTags d;
    EXPECT_TRUE(d.mgr.ImportTagList(WriteFile(dir, "utf16.txt", bytes)));
    EXPECT_EQ(NamesFrom(d.mgr, 30), (QStringList{"Eins", "Zwei_Drei"}));
}

TEST(TagManager, ImportTagListFailsQuietlyWhenTheFileCannotBeOpened) {
    QTemporaryDir dir;
    DefaultTags d;
    // A missing file and a folder both return false, and the tags and NextId are left as they
    // were.
    EXPECT_FALSE(d.mgr.ImportTagList(dir.filePath("missing.txt")));
    EXPECT_FALSE(d.mgr.ImportTagList(dir.path())); // a folder
    EXPECT_EQ(d.mgr.Count(), 29);
    EXPECT_EQ(d.mgr.NextId(), 30);
}
