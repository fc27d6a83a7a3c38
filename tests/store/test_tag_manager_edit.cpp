/*
 * Tests for CTagManagerEdit, which keeps an editable list of tag rows over a CTagManager and holds
 * new, renamed and deleted tags back until Apply writes them. Questions go through a
 * ScriptedPrompter that answers from a queue filled by Then and records each message asked. Each
 * label edit ends in EndLabelEdit, whose result says whether the row was accepted, left unchanged,
 * removed or refused as a duplicate. Apply asks for confirmation only when tags are deleted, and
 * on Yes it strips the deleted ids from the tag lists it is given. The defaults hold 29 tags, with
 * tag 1 named Art and 30 as the next id.
 */
#include "store/TagManagerEdit.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace {

// Clearing first leaves the default tags as the only ones, and returning the manager lets it go
// straight into the edit's constructor.
CTagManager& Defaults(CTagManager& mgr) {
    mgr.Clear();
    mgr.LoadDefaults();
    return mgr;
}

QStringList RowTexts(const CTagManagerEdit& edit) {
    QStringList texts;
    for (const CTagManagerEdit::Row& r : edit.Rows())
        texts.append(r.Text);
    return texts;
}

} // namespace

// Ids follow creation order on a fresh manager, so Apple, created second, has id 2 while its row
// comes first.
TEST(TagManagerEdit, RowsStartAlphabetical) {
    CTagManager mgr;
    mgr.CreateTag("zoo");
    mgr.CreateTag("Apple");
    mgr.CreateTag("mango");
    CTagManagerEdit edit(mgr);
    EXPECT_EQ(RowTexts(edit), (QStringList{"Apple", "mango", "zoo"}));
    EXPECT_EQ(edit.Rows()[0].TagId, 2);
}

TEST(TagManagerEdit, LabelEditRules) {
    using R = CTagManagerEdit::EditResult;
    // newRow picks the row from AddNewRow, whose text starts as <New-Tag>, or else the row of tag
    // 1. duplicateShown queues one Ok answer and expects exactly one message.
    struct Case {
        const char* what;
        bool newRow; // edit a new row, else the row of "Art"
        const char* text;
        R result;
        const char* rowText; // the text of the edited row afterwards (nullptr: row gone)
        bool duplicateShown;
    };
    // Spaces inside a name are dropped. A new row left at its placeholder or blank is removed,
    // while an existing tag given blank text keeps its name. Names clash regardless of case,
    // except with the row's own tag, and a refused new row keeps its placeholder.
    const Case cases[] = {
        {"new row left as it is", true, "<New-Tag>", R::RowRemoved, nullptr, false},
        {"new row emptied", true, "", R::RowRemoved, nullptr, false},
        {"new row of spaces", true, "   ", R::RowRemoved, nullptr, false},
        {"new row named", true, "Gadgets", R::Accepted, "Gadgets", false},
        {"spaces are removed", true, "My Own Tag", R::Accepted, "MyOwnTag", false},
        {"new row with an existing name", true, "news", R::Duplicate, "<New-Tag>", true},
        {"rename to two words", false, "Fine Art", R::Accepted, "FineArt", false},
        {"rename to another tag in other case", false, "MUSIC", R::Duplicate, "Art", true},
        {"rename to own name in other case", false, "ART", R::Accepted, "ART", false},
        {"existing tag emptied keeps its row", false, " ", R::Unchanged, "Art", false},
        {"existing tag may be named <New-Tag>", false, "<New-Tag>", R::Accepted, "<New-Tag>",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTagManager mgr;
        CTagManagerEdit edit(Defaults(mgr));
        const int row = c.newRow ? edit.AddNewRow() : edit.RowOf(1);
        ASSERT_GE(row, 0);
        EXPECT_EQ(edit.Rows()[std::size_t(row)].Text, c.newRow ? "<New-Tag>" : "Art");
        const std::size_t before = edit.Rows().size();
        ScriptedPrompter prompter;
        if (c.duplicateShown)
            prompter.Then(PromptAnswer::Ok);
        EXPECT_EQ(edit.EndLabelEdit(row, QString::fromUtf8(c.text), prompter), c.result);
        if (c.rowText) {
            ASSERT_EQ(edit.Rows().size(), before);
            EXPECT_EQ(edit.Rows()[std::size_t(row)].Text, QString::fromUtf8(c.rowText));
        } else {
            EXPECT_EQ(edit.Rows().size(), before - 1);
        }
        ASSERT_EQ(prompter.asked.size(), c.duplicateShown ? 1u : 0u);
        if (c.duplicateShown) {
            EXPECT_EQ(prompter.asked[0].messageId, 292);
            QString typed = QString::fromUtf8(c.text);
            // The message quotes the text exactly as it was typed, in its original case.
            EXPECT_EQ(prompter.asked[0].text,
                      "Tag '" + typed + "' already exists, duplicates are not allowed.");
        }
        EXPECT_EQ(mgr.Count(), 29); // nothing applied before OK
    }
}

TEST(TagManagerEdit, OkAppliesNewRenamedAndDeletedTags) {
    CTagManager mgr;
    Defaults(mgr);
    CTags inFolder(&mgr), inTrash(&mgr), untouched(&mgr);
    // Tag 1 appears twice here; Apply keeps such repeats and removes only deleted ids.
    inFolder.Ids = {1, 15, 1, 3};
    inTrash.Ids = {15};
    untouched.Ids = {4, 5};

    CTagManagerEdit edit(mgr);
    ScriptedPrompter prompter;
    const int fresh = edit.AddNewRow();
    EXPECT_EQ(edit.EndLabelEdit(fresh, "Gadget Box", prompter),
              CTagManagerEdit::EditResult::Accepted);
    EXPECT_EQ(edit.EndLabelEdit(edit.RowOf(1), "Paintings", prompter),
              CTagManagerEdit::EditResult::Accepted);
    // Both indexes are taken before any row goes away.
    edit.DeleteRows({edit.RowOf(15), edit.RowOf(3)});
    EXPECT_EQ(edit.RowOf(15), -1);
    EXPECT_EQ(edit.DeletedTags(), (std::set<qint32>{3, 15}));

    // No keeps the dialog open and changes nothing.
    prompter.Then(PromptAnswer::No);
    EXPECT_FALSE(edit.Apply(prompter, {&inFolder, &inTrash, &untouched}));
    EXPECT_EQ(mgr.Count(), 29);
    EXPECT_EQ(mgr.FindTag(1)->Name, "Art");
    EXPECT_EQ(inTrash.Ids, QList<qint32>{15});

    // Answers are used in order, so this Yes answers the second question, recorded as asked[1].
    prompter.Then(PromptAnswer::Yes);
    EXPECT_TRUE(edit.Apply(prompter, {&inFolder, &inTrash, &untouched}));
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[1].messageId, 291);
    EXPECT_EQ(prompter.asked[1].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompter.asked[1].text, "Are you sure you want to delete tags? Deleted tags are "
                                      "automatically removed from bookmarks.");
    EXPECT_TRUE(edit.Changed());
    // The 29 defaults, plus GadgetBox and minus tags 15 and 3, leave 28. The new tag takes id 30
    // with its space removed.
    EXPECT_EQ(mgr.Count(), 28);
    EXPECT_EQ(mgr.FindTag(1)->Name, "Paintings");
    EXPECT_EQ(mgr.FindTag(30)->Name, "GadgetBox");
    EXPECT_EQ(mgr.FindTag(15), nullptr);
    EXPECT_EQ(mgr.FindTag(3), nullptr);
    EXPECT_EQ(inFolder.Ids, (QList<qint32>{1, 1}));
    EXPECT_TRUE(inTrash.Ids.isEmpty());
    EXPECT_EQ(untouched.Ids, (QList<qint32>{4, 5}));
}

// With nothing deleted, Apply asks nothing and reports no change, and the next id stays 30.
TEST(TagManagerEdit, OkWithoutDeletionsAsksNothing) {
    CTagManager mgr;
    Defaults(mgr);
    CTagManagerEdit edit(mgr);
    ScriptedPrompter prompter;
    EXPECT_TRUE(edit.Apply(prompter, {}));
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_FALSE(edit.Changed());
    EXPECT_EQ(mgr.NextId(), 30);
}

// Deleting a renamed row drops the rename, and deleting a new row leaves nothing to create. The
// repeated index and the out-of-range 999 have no effect, so only tag 2 goes and 29 becomes 28.
TEST(TagManagerEdit, DeletingARenamedOrNewRowForgetsIt) {
    CTagManager mgr;
    Defaults(mgr);
    CTagManagerEdit edit(mgr);
    ScriptedPrompter prompter;
    edit.EndLabelEdit(edit.RowOf(2), "Trade", prompter);
    const int fresh = edit.AddNewRow();
    edit.EndLabelEdit(fresh, "Temp", prompter);
    edit.DeleteRows({edit.RowOf(2), fresh, fresh, 999});
    EXPECT_TRUE(edit.RenamedTags().empty());
    prompter.Then(PromptAnswer::Yes);
    EXPECT_TRUE(edit.Apply(prompter, {}));
    EXPECT_EQ(mgr.FindTag(2), nullptr);
    EXPECT_EQ(mgr.FindByName("Temp"), nullptr);
    EXPECT_EQ(mgr.FindByName("Trade"), nullptr);
    EXPECT_EQ(mgr.Count(), 28);
}
