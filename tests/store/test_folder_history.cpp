// The back and forward history of the folder tree.

#include "ModelFixture.h"

#include "store/FolderHistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Bookmarks > F0 .. F4; the names of the history's lists.
struct History : Model {
    History() {
        for (int i = 0; i < 5; ++i)
            f.push_back(AddSubfolder(root, QStringLiteral("F%1").arg(i)));
    }
    static QStringList NamesOf(const QList<CFolder*>& folders) {
        QStringList names;
        for (const CFolder* folder : folders)
            names << folder->Name;
        return names;
    }
    QString State() const {
        return NamesOf(h.BackList()).join(u',') + " [" +
               (h.Current() ? h.Current()->Name : QStringLiteral("-")) + "] " +
               NamesOf(h.ForwardList()).join(u',');
    }
    std::vector<CFolder*> f;
    CFolderHistory h;
};

} // namespace

TEST(FolderHistory, VisitsBackAndForward) {
    // Each step: visits (digits), b (back), f (forward), d<digit> (delete that folder); then the
    // lists as "back [current] forward".
    struct Case {
        const char* steps;
        const char* state;
    };
    const Case cases[] = {
        {"0", " [F0] "},
        {"012", "F1,F0 [F2] "},
        {"0122", "F1,F0 [F2] "}, // the current folder again changes nothing
        {"0123b", "F1,F0 [F2] F3"},
        {"0123bbb", " [F0] F1,F2,F3"},
        {"0123bbbb", " [F0] F1,F2,F3"}, // nothing left to go back to
        {"0123bbbf", "F0 [F1] F2,F3"},
        {"0123bbb4", "F0 [F4] "}, // back three times, then another folder: no forward list
        {"0123bd1", "F0 [F2] F3"},
        {"0123bbd2", "F0 [F1] F3"},
        {"0123d3", "F2,F1,F0 [-] "}, // the current folder went
        {"0123d3b", "F1,F0 [F2] "},
        {"0101d1", "F0,F0 [-] "},
    };
    for (const Case& c : cases) {
        History t;
        for (const char* s = c.steps; *s; ++s) {
            if (*s == 'b')
                t.h.Back();
            else if (*s == 'f')
                t.h.Forward();
            else if (*s == 'd')
                ASSERT_TRUE(t.f[std::size_t(*++s - '0')]->Delete(nullptr));
            else
                t.h.Visit(t.f[std::size_t(*s - '0')]);
        }
        EXPECT_EQ(t.State(), QString::fromLatin1(c.state)) << c.steps;
    }
}

TEST(FolderHistory, BackListKeepsAHundredEntries) {
    History t;
    t.h.Visit(t.f[0]);
    for (int i = 0; i < 101; ++i)
        t.h.Visit(t.f[std::size_t(1 + i % 2)]);
    // 101 entries before the trim: the oldest, F0, went.
    EXPECT_EQ(t.h.BackList().size(), CFolderHistory::BackLimit);
    EXPECT_FALSE(t.h.BackList().contains(t.f[0]));
    // Over the limit again: the oldest is F1 now, and every entry of F1 goes with it.
    t.h.Visit(t.f[3]);
    EXPECT_FALSE(t.h.BackList().contains(t.f[1]));
    EXPECT_EQ(t.h.BackList().size(), 50);
}

TEST(FolderHistory, AFolderInBothListsStaysWatchedUntilItLeavesBoth) {
    History t;
    for (int i : {0, 1, 0, 2})
        t.h.Visit(t.f[std::size_t(i)]);
    t.h.Back();
    t.h.Back();        // F0 [F1] F0,F2
    t.h.Visit(t.f[3]); // the forward list goes, F0 still in the back list
    ASSERT_TRUE(t.f[0]->Delete(nullptr));
    EXPECT_EQ(t.State(), QStringLiteral("F1 [F3] "));
}
