// A model-based test of the window's edits. A seeded random driver runs sequences of the
// window's own commands through its actions and panes (offscreen): delete, cut and paste, copy
// and paste, drags onto the folder tree, renames, ratings, sorting, new, renamed, cut and
// deleted folders, imports, empty trash, restore, undo, redo, automatic saves, saves and
// reloads. After each step it checks that
// - every bookmark is held by exactly one folder (or the trash) and the URL index holds exactly
//   the bookmarks;
// - the folder tree shows exactly the document's folders, and the bookmark list exactly the
//   shown folder's bookmarks;
// - a new edit undone and redone through Edit > Undo and Redo gives the document before and
//   after it;
// - an unmodified document equals its file.
// A failing sequence is shrunk to its shortest failing form and printed.
//
// TESSEL_EDIT_WINDOW_SEQUENCES sets the number of sequences (a long run under the sanitizers).

#include "WindowFixture.h"

#include "common/CommandIds.h"
#include "store/DocumentJson.h"
#include "store/SearchResultsFolder.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/exchange/ImportExportCommands.h"
#include "ui/exchange/NetscapeBookmarkFilesDialog.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/transfer/BookmarkListDrop.h"
#include "ui/transfer/DropEffects.h"
#include "ui/transfer/FolderTreeDrop.h"
#include "ui/transfer/TransferCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

enum Kind {
    ShowFolder,
    DeleteBookmarks,
    CutBookmarks,
    CopyPaste,
    DragToFolder,
    RenameBookmark,
    Rate,
    SaveSortedOrder,
    NewFolder,
    RenameFolder,
    DeleteFolder,
    CutFolder,
    Paste,
    Import,
    EmptyTrash,
    Restore,
    DeleteFound,
    Undo,
    Redo,
    AutoSave,
    Save,
    Reload,
    KindCount
};

const char* const kKindNames[] = {
    "show folder",    "delete",        "cut",           "copy and paste",
    "drag to folder", "rename",        "rate",          "save sorted order",
    "new folder",     "rename folder", "delete folder", "cut folder",
    "paste",          "import",        "empty trash",   "restore",
    "delete found",   "undo",          "redo",          "automatic save",
    "save",           "reload"};
static_assert(std::size(kKindNames) == KindCount);

struct Op {
    int kind = 0;
    quint32 a = 0;
    quint32 b = 0;
    quint32 c = 0;
};

std::string Describe(const std::vector<Op>& ops) {
    std::string out;
    for (const Op& op : ops)
        out += std::string("  ") + kKindNames[op.kind] + " " + std::to_string(op.a) + " " +
               std::to_string(op.b) + " " + std::to_string(op.c) + "\n";
    return out;
}

// The document's content: the dump without what only the view keeps (the shown and expanded
// folders, the list's sort column, the order of a folder's bookmarks, which the list sorts by
// its column whenever it shows the folder; the user's own order is each bookmark's custom
// order) and without the file's format versions.
void DropViewState(QJsonObject& folder) {
    folder.remove(QStringLiteral("expanded"));
    folder.remove(QStringLiteral("sortColumn"));
    folder.remove(QStringLiteral("sortAscending"));
    const QJsonArray bookmarks = folder.value(QStringLiteral("bookmarks")).toArray();
    QList<QByteArray> texts;
    for (const QJsonValue& b : bookmarks)
        texts.append(QJsonDocument(b.toObject()).toJson(QJsonDocument::Compact));
    std::sort(texts.begin(), texts.end());
    QJsonArray sorted;
    for (const QByteArray& t : std::as_const(texts))
        sorted.append(QJsonDocument::fromJson(t).object());
    folder.insert(QStringLiteral("bookmarks"), sorted);
    QJsonArray subs = folder.value(QStringLiteral("folders")).toArray();
    for (qsizetype i = 0; i < subs.size(); ++i) {
        QJsonObject sub = subs.at(i).toObject();
        DropViewState(sub);
        subs.replace(i, sub);
    }
    folder.insert(QStringLiteral("folders"), subs);
}

QByteArray Content(const CBookmarkDocument& doc) {
    QJsonObject o = QJsonDocument::fromJson(DocumentJson::Dump(doc)).object();
    for (const char* key : {"currentFolder", "searchResults", "contentVersion", "headerVersion"})
        o.remove(QLatin1String(key));
    QJsonArray roots = o.value(QStringLiteral("roots")).toArray();
    for (qsizetype i = 0; i < roots.size(); ++i) {
        QJsonObject r = roots.at(i).toObject();
        DropViewState(r);
        roots.replace(i, r);
    }
    o.insert(QStringLiteral("roots"), roots);
    QJsonObject trash = o.value(QStringLiteral("trash")).toObject();
    DropViewState(trash);
    o.insert(QStringLiteral("trash"), trash);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Where two contents part: a little of each from there.
std::string Difference(const QByteArray& expected, const QByteArray& got) {
    if (const char* keep = std::getenv("TESSEL_EDIT_WINDOW_DIFFS")) {
        QFile e(QString::fromLocal8Bit(keep) + QStringLiteral("/expected.json"));
        QFile g(QString::fromLocal8Bit(keep) + QStringLiteral("/got.json"));
        if (e.open(QIODevice::WriteOnly) && g.open(QIODevice::WriteOnly)) {
            e.write(expected);
            g.write(got);
        }
    }
    qsizetype at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 120);
    return "expected ..." + expected.mid(from, 240).toStdString() + "... got ..." +
           got.mid(from, 240).toStdString() + "...";
}

// Delivers a drag to a pane's handler as the platform would: enter, move and drop at one point.
void Deliver(IPaneDragDrop& target, const QMimeData* mime, Qt::DropActions allowed, QPoint pos) {
    QDragEnterEvent enter(pos, allowed, mime, Qt::LeftButton, Qt::NoModifier);
    target.DragEnter(&enter);
    if (!enter.isAccepted())
        return;
    QDragMoveEvent move(pos, allowed, mime, Qt::LeftButton, Qt::NoModifier);
    target.DragMove(&move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        target.DragLeave(&leave);
        return;
    }
    QDropEvent drop(QPointF(pos), allowed, mime, Qt::LeftButton, Qt::NoModifier);
    target.Drop(&drop);
}

const char kImportPage[] = R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><A HREF="https://example.org/1" ADD_DATE="1700000000">imported one</A>
    <DT><H3>Sub</H3>
    <DL><p>
        <DT><A HREF="https://example.org/7" ADD_DATE="1700000001">imported two</A>
        <DT><A HREF="https://example.net/" ADD_DATE="1700000002">imported three</A>
    </DL><p>
</DL><p>
)";

class WindowRun {
public:
    explicit WindowRun(const QString& folder) {
        m_path = folder + QStringLiteral("/model.tsb");
        m_importFile = folder + QStringLiteral("/import.html");
        QFile page(m_importFile);
        if (page.open(QIODevice::WriteOnly))
            page.write(kImportPage);
        QApplication::clipboard()->clear();
        m_fx.prompter.answerOkWhenEmpty = true;
        m_fx.store->WriteInt(QStringLiteral("Settings"), QStringLiteral("FolderAutoSortByName"), 0);
        m_w = &m_fx.Make();
        m_doc = m_fx.doc.get();
        CFolder* root = m_doc->FirstRoot();
        int position = int(root->Folders.size());
        for (const char* name : {"Travel", "Work"}) {
            auto* f = new CFolder(QString::fromLatin1(name));
            f->CustomPosition = position++;
            root->AddFolder(f);
            for (int i = 0; i < 3; ++i)
                f->AddBookmark(NewBookmark());
        }
        for (int i = 0; i < 4; ++i)
            root->AddBookmark(NewBookmark());
        m_tree = m_w->FolderTree();
        m_list = m_w->ListView();
        m_tree->SetAutoSortByName(false);
        m_tree->FolderModel()->Reset();
        m_transfer = m_w->findChild<CTransferCommands*>();
        m_impex = m_w->findChild<CImportExportCommands*>();
        if (m_impex) {
            const QString file = m_importFile;
            m_impex->SetFileFinder([file] { return QStringList{file}; });
        }
        m_w->resize(1000, 700);
        m_w->show();
        QCoreApplication::processEvents();
        m_doc->SetPathName(m_path);
        m_doc->SaveFile(m_path);
        m_tree->SelectFolder(root);
    }
    ~WindowRun() {
        m_w->WaitForAutoSave();
        QApplication::clipboard()->clear();
    }

    bool Ready() const { return m_transfer && m_impex; }
    // How many new edits of the history each kind of step made.
    const std::array<int, KindCount>& Edits() const { return m_edits; }

    // Runs one step; empty when every check holds, else what failed.
    std::string Step(const Op& op) {
        const QByteArray before = Content(*m_doc);
        const int undoable = m_doc->History().Index();
        Run(op);
        QCoreApplication::processEvents();
        std::string failed = Check();
        if (!failed.empty())
            return failed;
        // A new edit: Undo gives the document before it, Redo the document after it.
        if (op.kind < Undo && m_doc->History().Index() == undoable + 1) {
            ++m_edits[op.kind];
            const QByteArray after = Content(*m_doc);
            if (!Execute(Cmd::Undo))
                return "Undo was not available after the edit";
            if (const QByteArray undone = Content(*m_doc); undone != before)
                return "Undo did not give the document before the edit: " +
                       Difference(before, undone);
            if (!(failed = Check()).empty())
                return "after Undo: " + failed;
            if (!Execute(Cmd::Redo))
                return "Redo was not available after Undo";
            if (const QByteArray redone = Content(*m_doc); redone != after)
                return "Redo did not give the document after the edit: " +
                       Difference(after, redone);
            if (!(failed = Check()).empty())
                return "after Redo: " + failed;
        }
        return {};
    }

private:
    CBookmark* NewBookmark() {
        ++m_made;
        return new CBookmark(QStringLiteral("https://example.org/") + QString::number(m_made % 9),
                             QStringLiteral("b%1").arg(m_made), COleDateTime(45000.0 + m_made));
    }

    static void Collect(CFolder* f, QList<CFolder*>& folders) {
        folders.append(f);
        for (CFolder* sub : std::as_const(f->Folders))
            Collect(sub, folders);
    }
    QList<CFolder*> Folders() const {
        QList<CFolder*> folders;
        for (CFolder* r : m_doc->Roots())
            Collect(r, folders);
        return folders;
    }
    CFolder* PickFolder(quint32 seed) const {
        const QList<CFolder*> folders = Folders();
        return folders.at(qsizetype(seed % quint32(folders.size())));
    }

    bool Execute(int id) {
        m_w->UpdateCommands();
        QAction* action = m_w->Actions().Action(id);
        if (!action || !action->isEnabled())
            return false;
        const bool ran = m_w->Actions().Execute(id);
        // What the panes take up once the store's operation is over.
        QCoreApplication::processEvents();
        return ran;
    }
    bool Run(QWidget* pane, int id) {
        m_w->PaneCommands().SetActivePane(pane);
        return Execute(id);
    }
    void Show(CFolder* folder) { m_tree->SelectFolder(folder); }
    // Selects up to n rows of the list, picked by the seed.
    void SelectRows(quint32 seed, int n) {
        QItemSelectionModel* selection = m_list->selectionModel();
        selection->clearSelection();
        const int rows = m_list->model()->rowCount();
        for (int i = 0; i < n && rows > 0; ++i)
            selection->select(m_list->model()->index(int((seed + quint32(i) * 7919u) % rows), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The line editor the pane opened for a rename, if any.
    static QLineEdit* Editor(QAbstractItemView* view) {
        return view->viewport()->findChild<QLineEdit*>();
    }
    void Type(QAbstractItemView* view, const QString& text) {
        QLineEdit* editor = Editor(view);
        if (!editor)
            return;
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    void Run(const Op& op) {
        switch (op.kind) {
        case ShowFolder:
            Show(op.a % 5 == 0 ? &m_doc->Trash() : PickFolder(op.a));
            break;
        case DeleteBookmarks:
            SelectRows(op.a, int(op.b % 3) + 1);
            Run(m_list, Cmd::Delete);
            break;
        case CutBookmarks:
            SelectRows(op.a, int(op.b % 3) + 1);
            Run(m_list, Cmd::Cut);
            break;
        case CopyPaste:
            SelectRows(op.a, int(op.b % 3) + 1);
            if (Run(m_list, Cmd::Copy)) {
                Show(PickFolder(op.c));
                Run(m_list, Cmd::Paste);
            }
            break;
        case DragToFolder: {
            SelectRows(op.a, int(op.b % 3) + 1);
            CFolder* target = PickFolder(op.c);
            m_tree->scrollTo(m_tree->FolderModel()->IndexFor(target));
            const QRect r = m_tree->visualRect(m_tree->FolderModel()->IndexFor(target));
            CBookmarkListDrop& drag = m_transfer->ListDrop();
            drag.RunDrag = [&](QWidget*, QMimeData* mime, Qt::DropActions allowed) {
                Deliver(m_transfer->TreeDrop(), mime, allowed, r.center());
                return Qt::MoveAction;
            };
            if (m_list->SelectedCount() > 0 && r.isValid())
                drag.StartDrag(Qt::MoveAction | Qt::CopyAction);
            drag.RunDrag = DropEffects::RunDrag;
            break;
        }
        case RenameBookmark:
            SelectRows(op.a, 1);
            if (Run(m_list, Cmd::Rename))
                Type(m_list, QStringLiteral("n%1").arg(op.b % 7));
            break;
        case Rate:
            SelectRows(op.a, int(op.b % 3) + 1);
            Run(m_list, Cmd::Rating0 + int(op.c % 11));
            break;
        case SaveSortedOrder:
            // Sorts the list by a column, then keeps that order as the folder's own.
            m_w->PaneCommands().SetActivePane(m_list);
            Execute(op.a % 2 ? Cmd::SortByName : Cmd::SortByUrl);
            Run(m_list, Cmd::SaveCustomOrder);
            break;
        case NewFolder:
            Show(PickFolder(op.a));
            if (Run(m_tree, Cmd::NewFolder)) {
                if (op.b % 2)
                    Type(m_tree, QStringLiteral("F%1").arg(op.c % 5));
                else if (QLineEdit* editor = Editor(m_tree))
                    QTest::keyClick(editor, Qt::Key_Escape);
            }
            break;
        case RenameFolder:
            Show(PickFolder(op.a));
            if (Run(m_tree, Cmd::Rename))
                Type(m_tree, QStringLiteral("R%1").arg(op.b % 5));
            break;
        case DeleteFolder:
            Show(PickFolder(op.a));
            Run(m_tree, Cmd::Delete);
            break;
        case CutFolder:
            Show(PickFolder(op.a));
            Run(m_tree, Cmd::Cut);
            break;
        case Paste: {
            // Into the folder (what was cut or copied last: bookmarks or a folder).
            Show(PickFolder(op.a));
            const int before = m_doc->History().Index();
            if (!Run(m_list, Cmd::Paste) || m_doc->History().Index() == before)
                Run(m_tree, Cmd::Paste);
            break;
        }
        case Import:
            Show(PickFolder(op.a));
            QTimer::singleShot(0, [] {
                if (auto* d = qobject_cast<CNetscapeBookmarkFilesDialog*>(
                        QApplication::activeModalWidget()))
                    d->accept();
                else if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    other->reject();
            });
            if (!Run(m_tree, Cmd::ImportNetscapeHere))
                QCoreApplication::processEvents(); // the timer finds no dialog
            break;
        case EmptyTrash:
            Execute(Cmd::EmptyTrash);
            break;
        case Restore:
            Show(&m_doc->Trash());
            SelectRows(op.a, int(op.b % 2) + 1);
            Run(m_list, Cmd::RestoreFromTrash);
            break;
        case DeleteFound: {
            // Search Results showing a bookmark of the trash; deleting the result destroys it.
            const QList<CBookmark*>& trash = m_doc->Trash().Bookmarks;
            if (trash.isEmpty())
                break;
            m_doc->SearchResults().ClearResults();
            m_doc->SearchResults().AddResults({trash.at(qsizetype(op.a % quint32(trash.size())))});
            Show(&m_doc->SearchResults());
            SelectRows(0, 1);
            Run(m_list, Cmd::Delete);
            break;
        }
        case Undo:
            Execute(Cmd::Undo);
            break;
        case Redo:
            Execute(Cmd::Redo);
            break;
        case AutoSave:
            m_w->OnAutoSaveTimer();
            m_w->WaitForAutoSave();
            break;
        case Save:
            Execute(Cmd::FileSave);
            break;
        case Reload:
            // Open the file again (a modified document is saved first: the question is
            // answered Yes).
            m_fx.files.answers.push_back(m_path);
            Execute(Cmd::FileOpen);
            m_fx.files.answers.clear();
            break;
        default:
            break;
        }
    }

    std::string Check() {
        QSet<const CBookmark*> seen;
        QList<CFolder*> all = Folders();
        all.append(&m_doc->Trash());
        for (CFolder* f : std::as_const(all))
            for (const CBookmark* b : std::as_const(f->Bookmarks)) {
                if (seen.contains(b))
                    return "a bookmark is in two places";
                seen.insert(b);
                if (b->Parent != f)
                    return "a bookmark's folder is not the one that holds it";
                if (!m_doc->Urls().Contains(b))
                    return "a bookmark is missing from the URL index";
            }
        if (m_doc->Urls().GetBookmarkCount() != seen.size())
            return "the URL index holds " + std::to_string(m_doc->Urls().GetBookmarkCount()) +
                   " bookmarks, the folders " + std::to_string(seen.size());
        for (const CBookmark* b : std::as_const(m_doc->SearchResults().Bookmarks))
            if (!seen.contains(b))
                return "Search Results hold a bookmark that is not in the document";
        if (std::string panes = CheckPanes(); !panes.empty())
            return panes;
        // Not modified: the file holds the document.
        if (!m_doc->IsModified() && !m_w->IsAutoSaveRunning()) {
            CBookmarkDocument read;
            QString error;
            if (!read.ReadFile(m_path, nullptr, nullptr, error))
                return "the file cannot be read: " + error.toStdString();
            // The file keeps the shown folder and the view's states too; only the content is
            // compared.
            if (const QByteArray file = Content(read), here = Content(*m_doc); file != here)
                return "the document is not modified but its file differs: " +
                       Difference(file, here);
        }
        return {};
    }

    std::string Name(const CFolder* f) const {
        if (!f)
            return "(none)";
        if (!Folders().contains(const_cast<CFolder*>(f)) && f != &m_doc->Trash() &&
            f != &m_doc->SearchResults())
            return "(a folder not in the document)";
        return f->Name.toStdString();
    }

    // Each folder of the tree pane's rows is a folder of the document with the same
    // subfolders; every folder of the document has a row. The list shows the tree's folder
    // with exactly its bookmarks.
    std::string CheckPanes() {
        const CFolderTreeModel* m = m_tree->FolderModel();
        QSet<const CFolder*> shown;
        std::string failed;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < m->rowCount(parent) && failed.empty(); ++row) {
                const QModelIndex index = m->index(row, 0, parent);
                const CFolder* f = m->FolderFor(index);
                if (!f) {
                    failed = "a row of the folder tree has no folder";
                    return;
                }
                if (shown.contains(f)) {
                    failed = "a folder has two rows in the folder tree";
                    return;
                }
                shown.insert(f);
                if (f != &m_doc->Trash() && f != &m_doc->SearchResults()) {
                    QSet<const CFolder*> rows;
                    for (int r = 0; r < m->rowCount(index); ++r)
                        rows.insert(m->FolderFor(m->index(r, 0, index)));
                    const QSet<const CFolder*> subs(f->Folders.cbegin(), f->Folders.cend());
                    if (rows != subs)
                        failed = "the folder tree shows other subfolders of '" +
                                 f->Name.toStdString() + "' than it has";
                }
                walk(index);
            }
        };
        walk(QModelIndex());
        if (!failed.empty())
            return failed;
        for (const CFolder* f : Folders())
            if (!shown.contains(f))
                return "the folder '" + f->Name.toStdString() + "' has no row in the folder tree";
        const CFolder* listed = m_list->Folder();
        if (listed != m_tree->SelectedFolder())
            return "the list shows '" + Name(listed) + "', the tree has '" +
                   Name(m_tree->SelectedFolder()) + "' selected";
        if (!listed)
            return {};
        const CBookmarkListModel* lm = m_list->ListModel();
        if (lm->rowCount() != listed->Bookmarks.size())
            return "the list shows " + std::to_string(lm->rowCount()) + " rows for '" +
                   listed->Name.toStdString() + "', which holds " +
                   std::to_string(listed->Bookmarks.size());
        QSet<const CBookmark*> rows;
        for (int row = 0; row < lm->rowCount(); ++row)
            rows.insert(lm->BookmarkAt(row));
        if (rows != QSet<const CBookmark*>(listed->Bookmarks.cbegin(), listed->Bookmarks.cend()))
            return "the list's rows are not the bookmarks of '" + listed->Name.toStdString() + "'";
        return {};
    }

    WindowFixture m_fx;
    CMainWindow* m_w = nullptr;
    CBookmarkDocument* m_doc = nullptr;
    CFolderTree* m_tree = nullptr;
    CBookmarkList* m_list = nullptr;
    CTransferCommands* m_transfer = nullptr;
    CImportExportCommands* m_impex = nullptr;
    QString m_path;
    QString m_importFile;
    int m_made = 0;
    std::array<int, KindCount> m_edits{};
};

std::vector<Op> MakeOps(quint32 seed, int steps) {
    std::mt19937 g(seed);
    std::vector<Op> ops;
    for (int i = 0; i < steps; ++i)
        ops.push_back({int(g() % KindCount), quint32(g()), quint32(g()), quint32(g())});
    return ops;
}

// The first failure of a sequence: its step and what failed. The edits each kind of step
// made are added to edits.
std::pair<int, std::string> RunOps(const std::vector<Op>& ops,
                                   std::array<int, KindCount>* edits = nullptr) {
    QTemporaryDir dir;
    WindowRun run(dir.path());
    if (!run.Ready())
        return {0, "the window has no transfer or import commands"};
    for (std::size_t i = 0; i < ops.size(); ++i) {
        std::string failed = run.Step(ops[i]);
        if (!failed.empty())
            return {int(i), failed};
    }
    if (edits)
        for (int k = 0; k < KindCount; ++k)
            (*edits)[std::size_t(k)] += run.Edits()[std::size_t(k)];
    return {-1, {}};
}

TEST(EditWindowModel, RandomCommandSequencesKeepDocumentAndPanesInStep) {
    int sequences = 40;
    if (const char* n = std::getenv("TESSEL_EDIT_WINDOW_SEQUENCES"))
        sequences = std::max(1, std::atoi(n));
    constexpr int kSteps = 30;
    std::array<int, KindCount> edits{};
    for (int s = 0; s < sequences; ++s) {
        const quint32 seed = quint32(s) * 2654435761u + 29u;
        std::vector<Op> ops = MakeOps(seed, kSteps);
        auto [step, failed] = RunOps(ops, &edits);
        if (step < 0)
            continue;
        // Shrink: up to the failing step, then drop single steps while it still fails.
        ops.resize(std::size_t(step) + 1);
        for (std::size_t i = 0; i < ops.size();) {
            std::vector<Op> shorter = ops;
            shorter.erase(shorter.begin() + qsizetype(i));
            if (!shorter.empty() && RunOps(shorter).first >= 0)
                ops = shorter;
            else
                ++i;
        }
        const auto [last, why] = RunOps(ops);
        FAIL() << "seed " << seed << ": " << why << " after the shortest sequence\n"
               << Describe(ops) << "(step " << last << ")";
    }
    std::printf("edit window model: %d sequences of %d steps; edits made:", sequences, kSteps);
    for (int k = 0; k < Undo; ++k)
        std::printf(" %s %d,", kKindNames[k], edits[std::size_t(k)]);
    std::printf("\n");
    // Every kind of edit reached the document through the window at least once (a driver
    // whose commands all stayed disabled would check nothing).
    if (sequences >= 20)
        for (int k = DeleteBookmarks; k < Undo; ++k)
            EXPECT_GT(edits[std::size_t(k)], 0) << kKindNames[k];
}

} // namespace

namespace {

// Sequences the random driver found, kept as they were printed.
TEST(EditWindowModel, FoundSequencesStayMended) {
    const struct {
        const char* what;
        std::vector<Op> ops;
    } found[] = {
        {"undo of a new folder left its siblings renumbered",
         {{DeleteFolder, 147352458u, 3220099579u, 877578817u},
          {NewFolder, 2701482897u, 2969000326u, 1860058070u}}},
        {"undo of a pasted folder left its siblings renumbered",
         {{CutFolder, 4015125789u, 3747755949u, 1002593532u},
          {Paste, 195148017u, 3928580994u, 1492066451u}}},
    };
    for (const auto& f : found) {
        const auto [step, why] = RunOps(f.ops);
        EXPECT_LT(step, 0) << f.what << ": " << why;
    }
}

} // namespace
