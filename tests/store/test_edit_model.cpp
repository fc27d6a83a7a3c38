// A model-based test of the edits: a seeded random driver runs sequences of edits, undo, redo,
// automatic saves, saves and reloads against a real document and checks after each step that
// every bookmark is in exactly one folder (or the trash), that the URL index holds exactly the
// bookmarks, that an edit undone and redone gives the same dumps, and that a save read back
// gives the same dump. A failing sequence is shrunk to its shortest failing form and printed.
// The document keeps a journal of edits: after every step, a program killed then (its journal
// written) gives the same document when the file is opened again, and a "kill" step goes on
// with the document recovered that way.
//
// TESSEL_EDIT_MODEL_SEQUENCES sets the number of sequences (a long run under the sanitizers).
#include "store/BookmarkDocument.h"
#include "store/DocumentJson.h"
#include "store/EditCommands.h"
#include "store/journal/EditJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The step kinds the driver draws from. Step checks the undo and redo of a step only when its kind
// comes before Undo and it added one history entry. KindCount bounds the draw in MakeOps, so every
// value below it names a step.
enum Kind {
    AddBookmarks,
    DeleteToTrash,
    Destroy,
    MoveBookmarks,
    Rename,
    EditUrl,
    Rate,
    Sort,
    NewFolder,
    DeleteFolder,
    MoveFolder,
    Import,
    EmptyTrash,
    Restore,
    DeleteFoundInTrash,
    Undo,
    Redo,
    AutoSave,
    Save,
    Reload,
    Kill,
    KindCount
};

// The printed names, indexed by Kind, so their order must follow the enum's. Describe reads
// kKindNames[op.kind] directly, so there must be one name for each value below KindCount.
const char* const kKindNames[] = {
    "add",         "delete", "destroy",        "move",       "rename",
    "edit url",    "rate",   "sort",           "new folder", "delete folder",
    "move folder", "import", "empty trash",    "restore",    "delete found in trash",
    "undo",        "redo",   "automatic save", "save",       "reload",
    "kill"};

// One step: its kind and three seeds whose meaning depends on the kind, for example a picks the
// bookmarks or folder and b the count or the new value. Run reduces each seed modulo the size it
// picks from, so any value is valid.
struct Op {
    int kind = 0;
    quint32 a = 0;
    quint32 b = 0;
    quint32 c = 0;
};

// One line per step, the kind's name and then its three seeds, for example "  rate 5 12 0", as
// printed under a failure.
std::string Describe(const std::vector<Op>& ops) {
    std::string out;
    for (const Op& op : ops)
        out += std::string("  ") + kKindNames[op.kind] + " " + std::to_string(op.a) + " " +
               std::to_string(op.b) + " " + std::to_string(op.c) + "\n";
    return out;
}

// Where two dumps part: a little of each from there.
std::string Difference(const QByteArray& expected, const QByteArray& got) {
    // The loop stops at the shorter length, so when one dump is a prefix of the other, at ends up
    // as that prefix's length.
    qsizetype at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at])
        ++at;
    // Context starts up to 80 bytes before the first differing byte. For a mismatch at byte 30,
    // both excerpts start at 0 and show up to 200 bytes each.
    const qsizetype from = std::max<qsizetype>(0, at - 80);
    return "expected ..." + expected.mid(from, 200).toStdString() + "... got ..." +
           got.mid(from, 200).toStdString() + "...";
}

// Owns the document through m_owned, so that a kill can destroy it and build it again. Step runs
// one Op through Run, then Check, CheckRecovery and the undo/redo round trip, and returns the
// first failure's text.
class ModelRun {
public:
    // Starts every sequence from the same state. The journal folder beside the file is cleared, so
    // no earlier sequence's journal is recovered. The first root gets four bookmarks and a
    // "Travel" subfolder with three, and the document is saved before the first step.
    explicit ModelRun(const QString& path)
        : m_path(path), m_journals(QFileInfo(path).absolutePath() + QStringLiteral("/journals")) {
        QDir(m_journals).removeRecursively();
        MakeDocument(m_journals);
        Doc().NewFile();
        // NewFile may leave the document without a root; one is added so that FirstRoot below is
        // not null.
        if (!Doc().FirstRoot())
            Doc().AddRoot(new CFolder(QStringLiteral("Bookmarks")));
        CFolder* root = Doc().FirstRoot();
        for (int i = 0; i < 4; ++i)
            root->AddBookmark(NewBookmark());
        auto* sub = new CFolder(QStringLiteral("Travel"));
        root->AddFolder(sub);
        for (int i = 0; i < 3; ++i)
            sub->AddBookmark(NewBookmark());
        QString error;
        Doc().SetPathName(m_path);
        Doc().SaveFile(m_path);
    }

    // Runs one step; empty when every check holds, else what failed.
    std::string Step(const Op& op) {
        // These are taken before the step: the dump is what an undo must give back, and the
        // history index shows whether the step pushed exactly one new entry.
        const QByteArray before = DocumentJson::Dump(Doc());
        const int undoable = Doc().History().Index();
        Run(op);
        // For a kill, the reopened document is compared with the tree that KillAndOpenAgain
        // recorded before it destroyed the old one.
        if (op.kind == Kill && Tree(Doc()) != m_killedTree)
            return "the document recovered after the kill differs: " +
                   Difference(m_killedTree, Tree(Doc()));
        std::string failed = Check();
        if (!failed.empty())
            return failed;
        if (!(failed = CheckRecovery()).empty())
            return failed;
        // A new edit: undone it gives the dump before, redone the dump after.
        if (op.kind < Undo && Doc().History().Index() == undoable + 1) {
            const QByteArray after = DocumentJson::Dump(Doc());
            // Whole dumps are compared here, not just Tree, so undo and redo must restore
            // everything the dump holds.
            if (Doc().Undo() != CUndoStack::Step::Done)
                return "its undo was refused";
            if (const QByteArray undone = DocumentJson::Dump(Doc()); undone != before)
                return "undo did not give the document before the edit: " +
                       Difference(before, undone);
            if (!(failed = Check()).empty())
                return "after undo: " + failed;
            if (Doc().Redo() != CUndoStack::Step::Done)
                return "its redo was refused";
            if (const QByteArray redone = DocumentJson::Dump(Doc()); redone != after)
                return "redo did not give the document after the edit: " +
                       Difference(after, redone);
            if (!(failed = Check()).empty())
                return "after redo: " + failed;
        }
        return {};
    }

private:
    // Names are unique (b1, b2, ...), but URLs cycle over five values by m_made % 5, so several
    // bookmarks share a URL. For example, the seventh bookmark gets name b7 and a URL ending in
    // /2.
    CBookmark* NewBookmark() {
        const QString n = QString::number(++m_made);
        return new CBookmark(QStringLiteral("https://example.org/") + QString::number(m_made % 5),
                             QStringLiteral("b") + n, COleDateTime(45000.0 + m_made));
    }

    // Depth first, each folder before its subfolders.
    void Collect(CFolder* f, QList<CFolder*>& folders) {
        folders.append(f);
        for (CFolder* sub : std::as_const(f->Folders))
            Collect(sub, folders);
    }
    // The folders of every root, plus the trash at the end when withTrash is set. Search Results
    // are never included.
    QList<CFolder*> Folders(bool withTrash) {
        QList<CFolder*> folders;
        for (CFolder* r : Doc().Roots())
            Collect(r, folders);
        if (withTrash)
            folders.append(&Doc().Trash());
        return folders;
    }
    QList<CBookmark*> Bookmarks(bool withTrash) {
        QList<CBookmark*> all;
        for (CFolder* f : Folders(withTrash))
            all += f->Bookmarks;
        return all;
    }
    // Up to n bookmarks picked by the seed, none from the trash.
    QList<CBookmark*> Pick(quint32 seed, int n) {
        const QList<CBookmark*> all = Bookmarks(false);
        QList<CBookmark*> chosen;
        if (all.isEmpty())
            return chosen;
        for (int i = 0; i < n; ++i) {
            // Indices step by 7919 from the seed, modulo the list size, so picks can repeat.
            // Repeats are dropped, which is why fewer than n may come back. For example, seed 1
            // with four bookmarks and n 2 gives indices 1 and then 7920 % 4 = 0.
            CBookmark* b = all.at(qsizetype((seed + quint32(i) * 7919u) % quint32(all.size())));
            if (!chosen.contains(b))
                chosen.append(b);
        }
        return chosen;
    }
    // Any folder under the roots, including a root itself, but never the trash. The modulo needs
    // Folders(false) to be non-empty.
    CFolder* PickFolder(quint32 seed) {
        const QList<CFolder*> folders = Folders(false);
        return folders.at(qsizetype(seed % quint32(folders.size())));
    }

    // Each case turns the Op's seeds into one action. Edits go through the document's Execute or
    // KeepApplied, so Step can see them in its history.
    void Run(const Op& op) {
        CBookmarkDocument& d = Doc();
        switch (op.kind) {
        case AddBookmarks: {
            QList<CBookmark*> added;
            // Adds op.b % 3 + 1 bookmarks, that is one to three. The position op.c % (size + 1)
            // may be size, which appends at the end.
            for (quint32 i = 0; i <= op.b % 3; ++i)
                added.append(NewBookmark());
            CFolder* f = PickFolder(op.a);
            d.Execute(
                CPlaceBookmarksCommand::Add(EditNames::Add(int(added.size())), added, f,
                                            qsizetype(op.c % quint32(f->Bookmarks.size() + 1))));
            break;
        }
        case DeleteToTrash:
            // Moves one to three picked bookmarks to the trash. Destroy below passes a null
            // target, which removes one bookmark for good.
            d.Execute(
                CPlaceBookmarksCommand::Move("Delete", Pick(op.a, int(op.b % 3) + 1), &d.Trash()));
            break;
        case Destroy:
            d.Execute(CPlaceBookmarksCommand::Move("Destroy", Pick(op.a, 1), nullptr));
            break;
        case MoveBookmarks: {
            CFolder* f = PickFolder(op.c);
            d.Execute(
                CPlaceBookmarksCommand::Move("Move", Pick(op.a, int(op.b % 4) + 1), f,
                                             qsizetype(op.b % quint32(f->Bookmarks.size() + 1))));
            break;
        }
        case Rename:
        case EditUrl:
        case Rate: {
            // One command records the new field value for each picked bookmark: one bookmark for a
            // rename or URL edit, up to three for a rating. A rating of several bookmarks is
            // therefore one history step. Names come from n0..n6, URLs from six values and ratings
            // from 0..4.
            auto edit = std::make_unique<CEditBookmarksCommand>("Edit");
            for (CBookmark* b : Pick(op.a, op.kind == Rate ? 3 : 1)) {
                if (op.kind == Rename)
                    edit->Record(b, BookmarkField::Name, QStringLiteral("n%1").arg(op.b % 7));
                else if (op.kind == EditUrl)
                    edit->Record(b, BookmarkField::Url,
                                 QStringLiteral("https://example.org/") +
                                     QString::number(op.b % 6));
                else
                    edit->Record(b, BookmarkField::Rating, qint32(op.b % 5));
            }
            d.Execute(std::move(edit));
            break;
        }
        case Sort: {
            CFolder* f = PickFolder(op.a);
            // The command gets a full permutation of the folder's bookmarks, shuffled with op.b as
            // the seed; it may equal the current order.
            QList<CBookmark*> order = f->Bookmarks;
            std::mt19937 g(op.b);
            std::shuffle(order.begin(), order.end(), g);
            d.Execute(std::make_unique<CReorderBookmarksCommand>("Sort", f, order));
            break;
        }
        case NewFolder:
            d.Execute(CPlaceFoldersCommand::Add(
                "New folder", new CFolder(QStringLiteral("F%1").arg(op.b)), PickFolder(op.a)));
            break;
        case DeleteFolder: {
            // Roots are skipped. The subtree's bookmarks are moved first, to the trash for an odd
            // op.b or destroyed for an even one, and then the folder is removed. Each part is
            // applied as it joins the macro, and KeepApplied takes the already-applied macro as
            // one edit.
            CFolder* f = PickFolder(op.a);
            if (!f->Parent)
                break;
            QList<CBookmark*> below;
            QList<CFolder*> tree;
            Collect(f, tree);
            for (CFolder* t : std::as_const(tree))
                below += t->Bookmarks;
            auto edit = std::make_unique<CMacroCommand>("Delete folder");
            edit->AddApplied(
                CPlaceBookmarksCommand::Move("", below, op.b % 2 ? &d.Trash() : nullptr), d);
            edit->AddApplied(CPlaceFoldersCommand::Move("", f, nullptr), d);
            d.KeepApplied(std::move(edit));
            break;
        }
        case MoveFolder: {
            CFolder* f = PickFolder(op.a);
            // Roots are never moved; the destination is any folder picked by op.b.
            if (f->Parent)
                d.Execute(CPlaceFoldersCommand::Move("Move folder", f, PickFolder(op.b)));
            break;
        }
        case Import: {
            // The folder is filled while linked to a scratch index, then unlinked and the scratch
            // cleared. Its bookmarks therefore reach the document's index only through the Add
            // command, and Check then requires them to be there.
            auto* imported = new CFolder(QStringLiteral("Imported %1").arg(op.a));
            CBookmarkUrls scratch;
            imported->SetUrlIndex(&scratch);
            for (quint32 i = 0; i <= op.b % 4; ++i)
                imported->AddBookmark(NewBookmark());
            imported->SetUrlIndex(nullptr);
            scratch.RemoveAll();
            d.Execute(CPlaceFoldersCommand::Add("Import", imported, PickFolder(op.c)));
            break;
        }
        case EmptyTrash:
            d.EmptyTrash();
            break;
        case Restore: {
            // Restores one trashed bookmark picked by op.a, and only when the trash holds any.
            const QList<CBookmark*>& trash = d.Trash().Bookmarks;
            if (!trash.isEmpty())
                d.RestoreFromTrash({trash.at(qsizetype(op.a % quint32(trash.size())))});
            break;
        }
        case DeleteFoundInTrash: {
            // Search Results hold a bookmark of the trash; deleting the result destroys it.
            const QList<CBookmark*>& trash = d.Trash().Bookmarks;
            if (trash.isEmpty())
                break;
            // The results are cleared before and after, so the only result is the chosen trashed
            // bookmark and none outlives the step.
            d.SearchResults().ClearResults();
            d.SearchResults().AddResults({trash.at(qsizetype(op.a % quint32(trash.size())))});
            d.Execute(
                CPlaceBookmarksCommand::Move("Destroy", d.SearchResults().Bookmarks, nullptr));
            d.SearchResults().ClearResults();
            break;
        }
        case Undo:
            d.Undo();
            break;
        case Redo:
            d.Redo();
            break;
        case AutoSave:
            // Prepare, write and finish, in that order. When PrepareAutoSave yields nothing, the
            // step does nothing.
            if (auto pending = d.PrepareAutoSave()) {
                QString error;
                const bool written = CBookmarkDocument::WritePending(*pending, error);
                d.FinishAutoSave(*pending, written, error);
            }
            break;
        case Save:
            d.SaveFile(m_path);
            break;
        case Reload:
            // Saves first, so that opening the file gives back the current document instead of
            // losing unsaved edits.
            d.SaveFile(m_path);
            d.Open(m_path);
            break;
        case Kill:
            KillAndOpenAgain();
            break;
        default:
            break;
        }
    }

    // Walks every folder, the trash included. Each bookmark must appear once, point back to its
    // holder and be in the URL index, and the index count must equal the number seen, so the index
    // holds no extra bookmarks. When the document reports no unsaved changes, its file is read
    // back and must have the same tree.
    std::string Check() {
        QSet<const CBookmark*> seen;
        for (CFolder* f : Folders(true))
            for (const CBookmark* b : std::as_const(f->Bookmarks)) {
                if (seen.contains(b))
                    return "a bookmark is in two places";
                seen.insert(b);
                if (b->Parent != f)
                    return "a bookmark's folder is not the one that holds it";
                if (!Doc().Urls().Contains(b))
                    return "a bookmark is missing from the URL index";
            }
        if (Doc().Urls().GetBookmarkCount() != seen.size())
            return "the URL index holds " + std::to_string(Doc().Urls().GetBookmarkCount()) +
                   " bookmarks, the folders " + std::to_string(seen.size());
        // Not modified: the file holds the document.
        if (!Doc().IsModified()) {
            CBookmarkDocument read;
            QString error;
            if (!read.ReadFile(m_path, nullptr, nullptr, error))
                return "the file cannot be read: " + error.toStdString();
            if (Tree(read) != Tree(Doc()))
                return "the document is not modified but its file differs";
        }
        return {};
    }
    // The folders and bookmarks of a dump (not the current folder or the format's versions).
    static QByteArray Tree(const CBookmarkDocument& doc) {
        const QByteArray dump = DocumentJson::Dump(doc);
        // The tree is the part of the dump from the "roots" key up to the "savedSearches" key. If
        // the second key is not found after the first, mid with -1 takes the rest of the dump.
        const qsizetype at = dump.indexOf("\"roots\"");
        const qsizetype end = dump.indexOf("\"savedSearches\"");
        return dump.mid(at, end > at ? end - at : -1);
    }

    // Only the journal folder is set; every other service keeps its default.
    static CDocumentServices Services(const QString& journals) {
        CDocumentServices services;
        services.JournalFolder = journals;
        return services;
    }
    CBookmarkDocument& Doc() { return *m_owned; }
    CBookmarkDocument& MakeDocument(const QString& journals) {
        m_owned = std::make_unique<CBookmarkDocument>(Services(journals));
        return *m_owned;
    }

    // The program killed now, after its journal was written: the file opened again (with a
    // copy of the journals, so that this run's own journal stays as it is) gives the document.
    std::string CheckRecovery() {
        // The journal must be on disk before it is copied; otherwise the reopened document would
        // miss the latest records.
        if (!Doc().FlushJournal())
            return "the journal could not be written";
        const QString copy = m_journals + QStringLiteral("-copy");
        QDir(copy).removeRecursively();
        QDir().mkpath(copy);
        for (const QString& name : QDir(m_journals).entryList(QDir::Files))
            QFile::copy(m_journals + u'/' + name, copy + u'/' + name);
        // It reads the copied journal, so whatever recovery does to its journal folder leaves
        // m_journals as it is.
        CBookmarkDocument reopened(Services(copy));
        if (!reopened.Open(m_path))
            return "the file cannot be opened again";
        if (Tree(reopened) != Tree(Doc()))
            return "the file opened again with its journal differs from the document: " +
                   Difference(Tree(Doc()), Tree(reopened));
        // This fails only when the live document is modified and the recovered one is not. A
        // recovered document marked modified while the live one is not passes.
        if (reopened.IsModified() != Doc().IsModified() && Doc().IsModified())
            return "the recovered document is not marked modified";
        return {};
    }

    // Killed: the document goes without a save; the file is opened again with its journal.
    void KillAndOpenAgain() {
        // The tree is recorded before the document is destroyed, and Step compares the reopened
        // document with it.
        Doc().FlushJournal();
        const QByteArray expected = Tree(Doc());
        // Destroys the document without a save. The new one reuses m_journals, so Open finds the
        // journal that was just flushed.
        m_owned.reset();
        CBookmarkDocument& d = MakeDocument(m_journals);
        d.Open(m_path);
        m_killedTree = expected;
    }

    QString m_path;
    QString m_journals;
    std::unique_ptr<CBookmarkDocument> m_owned;
    QByteArray m_killedTree;
    int m_made = 0;
};

// The same seed always gives the same sequence, so a failing sequence replays identically while it
// is shrunk. Each step takes four draws: its kind and three seeds.
std::vector<Op> MakeOps(quint32 seed, int steps) {
    std::mt19937 g(seed);
    std::vector<Op> ops;
    for (int i = 0; i < steps; ++i)
        ops.push_back({int(g() % KindCount), quint32(g()), quint32(g()), quint32(g())});
    return ops;
}

// The first failure of a sequence: its step and what failed.
std::pair<int, std::string> RunOps(const std::vector<Op>& ops, const QString& path) {
    // Each run builds a fresh ModelRun, which clears the journals and saves the file again, so
    // runs do not see each other's state. The result is -1 when every step passes.
    ModelRun run(path);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        std::string failed = run.Step(ops[i]);
        if (!failed.empty())
            return {int(i), failed};
    }
    return {-1, {}};
}

TEST(EditModel, RandomSequencesKeepTheInvariants) {
    // In memory where the machine has it: the journal syncs every record to disk, which a disk
    // makes slow and memory free.
    QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                          ? QStringLiteral("/dev/shm/tessel-edit-model-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/tessel-edit-model-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("model.tsb"));
    // The default is 300 sequences. The environment variable overrides it, and a value below 1 or
    // one that is not a number gives 1, since atoi returns 0 for non-numbers.
    int sequences = 300;
    if (const char* n = std::getenv("TESSEL_EDIT_MODEL_SEQUENCES"))
        sequences = std::max(1, std::atoi(n));
    constexpr int kSteps = 40;
    for (int s = 0; s < sequences; ++s) {
        // The seed is derived from the sequence's index, so the printed seed names the failing
        // sequence.
        const quint32 seed = quint32(s) * 2654435761u + 17u;
        std::vector<Op> ops = MakeOps(seed, kSteps);
        auto [step, failed] = RunOps(ops, path);
        if (step < 0)
            continue;
        // Shrink: up to the failing step, then drop single steps while it still fails.
        ops.resize(std::size_t(step) + 1);
        // After a successful removal i stays put, so the step that moved into place i is tried
        // next. "Still fails" means any step fails for any reason, so the shortest sequence can
        // fail differently from the first one. A one-step sequence is never shrunk to empty.
        for (std::size_t i = 0; i < ops.size();) {
            std::vector<Op> shorter = ops;
            shorter.erase(shorter.begin() + qsizetype(i));
            if (!shorter.empty() && RunOps(shorter, path).first >= 0)
                ops = shorter;
            else
                ++i;
        }
        // This run gives the step and message that the shortest sequence fails with, which may
        // differ from those of the first failure.
        const auto [last, why] = RunOps(ops, path);
        FAIL() << "seed " << seed << ": " << why << " after the shortest sequence\n"
               << Describe(ops) << "(step " << last << ")";
    }
    std::printf("edit model: %d sequences of %d steps\n", sequences, kSteps);
}

} // namespace
