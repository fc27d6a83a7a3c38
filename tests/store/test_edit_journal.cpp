// The journal of edits: its file (frames synced one by one, a torn tail cut at the last whole
// frame, the owner's only), its records sealed with the document's key in each protection form,
// recovery when the file is opened again (the same version, a version changed since, a journal
// under another key), and that changes given up or saved leave nothing to recover.
#include "app/IniSettingsStore.h"
#include "app/OptionsSheet.h"
#include "common/PasswordProvider.h"
#include "common/Prompter.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/DocumentJson.h"
#include "store/EditCommands.h"
#include "store/Folder.h"
#include "store/journal/EditJournal.h"
#include "store/journal/JournalFile.h"
#include "store/merge/MergeBases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every document in these tests gets these parameters through Services, so the protected cases
// stay fast.
const ModernCipher::CKdfParams kCheap{1, 256};

// Answers every question with one answer and remembers the texts.
class CAnsweringPrompter : public IPrompter {
public:
    // Each question gets the same answer. The texts asked through AskText are kept so a test can
    // count and read them.
    explicit CAnsweringPrompter(PromptAnswer answer) : m_answer(answer) {}
    using IPrompter::Ask;
    // This overload returns the answer without recording anything.
    PromptAnswer Ask(int, const QStringList&, PromptButtons, PromptIcon) override {
        return m_answer;
    }
    PromptAnswer AskText(const QString& text, PromptButtons, PromptIcon) override {
        texts << text;
        return m_answer;
    }
    QStringList texts;

private:
    PromptAnswer m_answer;
};

// A text as the journal's records write it (UTF-16, big-endian).
QByteArray Utf16(const QString& text) {
    // Each character becomes two bytes, high byte first. The raw journal can then be searched for
    // a text written in plain form.
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xff));
    }
    return bytes;
}

// The folders and bookmarks of a dump (not the current folder or the format's versions).
QByteArray Tree(const CBookmarkDocument& doc) {
    const QByteArray dump = DocumentJson::Dump(doc);
    // Only the part of the dump from "roots" up to "savedSearches" is compared. If "savedSearches"
    // is missing or comes first, mid with -1 takes the rest of the dump.
    const qsizetype at = dump.indexOf("\"roots\"");
    const qsizetype end = dump.indexOf("\"savedSearches\"");
    return dump.mid(at, end > at ? end - at : -1);
}

class EditJournalTest : public ::testing::Test {
protected:
    // The settings file lives in the temporary directory, so the options used here never touch a
    // real one.
    EditJournalTest() : store(dir.filePath(QStringLiteral("settings.ini"))), options(store, false) {
        options.SaveOnExit = false; // the question is asked
        options.BackupOnExit = false;
    }
    void SetUp() override {
        path = dir.filePath(QStringLiteral("bookmarks.tsb"));
        journals = dir.filePath(QStringLiteral("journals"));
        bases = std::make_unique<CMergeBases>(dir.filePath(QStringLiteral("bases")));
    }

    // Every document gets the same journal folder and merge bases. A second document opening the
    // same path therefore finds the first one's journal.
    CDocumentServices Services(IPrompter* prompter = nullptr) const {
        CDocumentServices s;
        s.JournalFolder = journals;
        s.MergeBases = bases.get();
        s.Prompter = prompter;
        s.Options = &options;
        s.KdfParams = [] { return kCheap; };
        return s;
    }

    // A saved file with one folder of three bookmarks, open in a document with a journal.
    std::unique_ptr<CBookmarkDocument> NewFile() {
        // The file is saved before any edit, so recovery starts from a known saved version on
        // disk.
        auto doc = std::make_unique<CBookmarkDocument>(Services());
        doc->NewFile();
        CFolder* mine = doc->CurrentFolder();
        for (const char* name : {"alpha", "beta", "gamma"})
            mine->AddBookmark(new CBookmark(QStringLiteral("https://%1.example/").arg(name),
                                            QString::fromLatin1(name), COleDateTime(45000.0)));
        doc->SetPathName(path);
        // EXPECT is used here because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(doc->SaveFile(path));
        return doc;
    }

    // The edit goes through Execute, so it enters the history and, from there, the journal.
    static void Rename(CBookmarkDocument& doc, int row, const QString& name) {
        auto edit = std::make_unique<CEditBookmarksCommand>(QStringLiteral("Rename"));
        edit->Record(doc.CurrentFolder()->Bookmarks.at(row), BookmarkField::Name, name);
        doc.Execute(std::move(edit));
    }

    static void Add(CBookmarkDocument& doc, const QString& name) {
        doc.Execute(CPlaceBookmarksCommand::Add(
            QStringLiteral("Add"),
            {new CBookmark(QStringLiteral("https://%1.example/").arg(name), name,
                           COleDateTime(45001.0))},
            doc.CurrentFolder()));
    }

    // The journal's path depends on both the journals folder and the file's path.
    QString JournalPath() const { return CJournalFile::PathFor(journals, path); }

    QTemporaryDir dir;
    CIniSettingsStore store;
    mutable COptionsSheet options;
    QString path;
    QString journals;
    std::unique_ptr<CMergeBases> bases;
};

TEST_F(EditJournalTest, AKilledProgramsEditsComeBackWhenTheFileIsOpenedAgain) {
    auto doc = NewFile();
    EXPECT_FALSE(QFileInfo::exists(JournalPath())) << "a file only read leaves no journal";
    Rename(*doc, 0, QStringLiteral("Alpha renamed"));
    Add(*doc, QStringLiteral("delta"));
    doc->Execute(CPlaceBookmarksCommand::Move(
        QStringLiteral("Delete"), {doc->CurrentFolder()->Bookmarks.at(1)}, &doc->Trash()));
    // Only what was flushed is on disk before the document is dropped without a save.
    ASSERT_TRUE(doc->FlushJournal());
    const QByteArray expected = Tree(*doc);
    doc.reset(); // killed: no save

    CBookmarkDocument again(Services());
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(Tree(again), expected);
    EXPECT_TRUE(again.IsModified());
    // The three recovered changes are the rename, the add and the delete.
    EXPECT_EQ(again.JournalNotice(),
              QStringLiteral("Recovered 3 changes made before Tessel ended unexpectedly."));
    // Until saved, the journal keeps them (another kill loses nothing); the save empties it.
    EXPECT_TRUE(QFileInfo::exists(JournalPath()));
    ASSERT_TRUE(again.SaveFile(path));
    EXPECT_FALSE(QFileInfo::exists(JournalPath()));
    // A third opening after the save finds no journal, the same tree and no notice.
    CBookmarkDocument third(Services());
    ASSERT_TRUE(third.Open(path));
    EXPECT_EQ(Tree(third), expected);
    EXPECT_TRUE(third.JournalNotice().isEmpty());
}

TEST_F(EditJournalTest, TheJournalIsTheOwnersOnlyOutsideTheFilesFolder) {
    auto doc = NewFile();
    Rename(*doc, 0, QStringLiteral("x"));
    ASSERT_TRUE(doc->FlushJournal());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(JournalPath()).constData(), &st), 0);
    // The journal file is readable and writable only by its owner, and the folder is owner-only
    // too. The last check shows the folder lies apart from the file's own folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(journals).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(QFileInfo(JournalPath()).absolutePath(), QFileInfo(path).absolutePath());
}

TEST_F(EditJournalTest, ATornLastRecordIsCutAtTheLastWholeOne) {
    auto doc = NewFile();
    Rename(*doc, 0, QStringLiteral("first"));
    ASSERT_TRUE(doc->FlushJournal());
    const QByteArray afterFirst = Tree(*doc);
    // The file's size after the first flush marks where the first frame ends.
    const qint64 firstEnds = QFileInfo(JournalPath()).size();
    Rename(*doc, 1, QStringLiteral("second"));
    ASSERT_TRUE(doc->FlushJournal());
    const QByteArray afterSecond = Tree(*doc);
    doc.reset();
    QFile file(JournalPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // Cut anywhere inside the second record (a kill in mid-write): the first one is kept.
    for (const qint64 cut : {firstEnds + 1, firstEnds + 7, firstEnds + 8,
                             (firstEnds + whole.size()) / 2, qint64(whole.size()) - 1}) {
        SCOPED_TRACE(cut);
        QFile torn(JournalPath());
        ASSERT_TRUE(torn.open(QIODevice::WriteOnly | QIODevice::Truncate));
        torn.write(whole.left(cut));
        torn.close();
        // Read reports the tail as cut short and keeps only the one whole frame.
        const CJournalFile::CContents read = CJournalFile::Read(JournalPath());
        EXPECT_TRUE(read.CutShort);
        EXPECT_EQ(read.Frames.size(), 1);
        CBookmarkDocument again(Services());
        ASSERT_TRUE(again.Open(path));
        EXPECT_EQ(Tree(again), afterFirst);
        // This runs before the document goes. The next iteration rewrites the torn file and opens
        // it again.
        again.Journal()->Detach();
    }
    // Whole, both come back.
    QFile restored(JournalPath());
    ASSERT_TRUE(restored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    restored.write(whole);
    restored.close();
    CBookmarkDocument again(Services());
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(Tree(again), afterSecond);
}

// Each protection form seals the records with the file's own key: the secrets of the records
// are not in the journal's bytes, and the file opened with its password recovers them.
class JournalProtection : public EditJournalTest,
                          public ::testing::WithParamInterface<ProtectionForm> {};

TEST_P(JournalProtection, RecordsAreSealedWithTheFilesKeyAndRecovered) {
    auto doc = NewFile();
    const QString password = QStringLiteral("s\u00e9cret");
    // ProtectionForm::None does nothing here, so that case writes plain records.
    if (GetParam() == ProtectionForm::Modern) {
        ASSERT_TRUE(doc->ProtectModern(password));
    } else if (GetParam() == ProtectionForm::Original) {
        doc->SetMasterDigest(CDigest::OfPassword(password));
        doc->ProtectOriginal();
    }
    ASSERT_TRUE(doc->SaveFile(path));
    auto edit = std::make_unique<CEditBookmarksCommand>(QStringLiteral("Notes"));
    edit->Record(doc->CurrentFolder()->Bookmarks.at(0), BookmarkField::Notes,
                 QStringLiteral("the-notes-of-alpha"));
    doc->Execute(std::move(edit));
    Rename(*doc, 1, QStringLiteral("name-of-beta"));
    ASSERT_TRUE(doc->FlushJournal());
    const QByteArray expected = Tree(*doc);
    doc.reset();

    QFile journal(JournalPath());
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QByteArray bytes = journal.readAll();
    const bool sealed = GetParam() != ProtectionForm::None;
    // With protection, neither the notes text nor the new name appears in the journal's bytes.
    // Without protection, both do.
    EXPECT_EQ(bytes.contains(Utf16(QStringLiteral("the-notes-of-alpha"))), !sealed);
    EXPECT_EQ(bytes.contains(Utf16(QStringLiteral("name-of-beta"))), !sealed);

    class CPassword : public IPasswordProvider {
    public:
        explicit CPassword(QString p) : m_p(std::move(p)) {}
        // The password is given on the first attempt only. A second request gets nothing back
        // instead of asking again.
        std::optional<QString> AskPassword(Purpose, const QString&, int attempt) override {
            return attempt == 1 ? std::optional<QString>(m_p) : std::nullopt;
        }
        QString m_p;
    } passwords(password);
    // Every question during the opening is answered Ok.
    CAnsweringPrompter prompter(PromptAnswer::Ok);
    CDocumentServices services = Services(&prompter);
    services.Passwords = &passwords;
    CBookmarkDocument again(services);
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(Tree(again), expected);
    EXPECT_TRUE(again.JournalNotice().startsWith(QStringLiteral("Recovered 2 changes")))
        << again.JournalNotice().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Forms, JournalProtection,
                         ::testing::Values(ProtectionForm::None, ProtectionForm::Original,
                                           ProtectionForm::Modern),
                         [](const auto& info) {
                             switch (info.param) {
                             case ProtectionForm::None:
                                 return std::string("Plain");
                             case ProtectionForm::Original:
                                 return std::string("Original");
                             case ProtectionForm::Modern:
                                 return std::string("Modern");
                             }
                             return std::string("Other");
                         });

TEST_F(EditJournalTest, AJournalUnderAnotherKeyIsKeptAsideAndSaid) {
    auto doc = NewFile();
    doc->SetMasterDigest(CDigest::OfPassword(QStringLiteral("old")));
    doc->ProtectOriginal();
    ASSERT_TRUE(doc->SaveFile(path));
    Rename(*doc, 0, QStringLiteral("made under the old password"));
    ASSERT_TRUE(doc->FlushJournal());
    doc.reset();
    // Meanwhile the file got another master password (another program, another machine).
    {
        // This document has no services, so writing the file here leaves the journal as it was.
        CBookmarkDocument other;
        QString error;
        other.NewFile();
        other.CurrentFolder()->AddBookmark(new CBookmark(
            QStringLiteral("https://x.example/"), QStringLiteral("x"), COleDateTime(45000.0)));
        other.SetMasterDigest(CDigest::OfPassword(QStringLiteral("new")));
        other.ProtectOriginal();
        ASSERT_TRUE(other.WriteFile(path, 1, error)) << error.toStdString();
    }
    class CPassword : public IPasswordProvider {
    public:
        std::optional<QString> AskPassword(Purpose, const QString&, int attempt) override {
            return attempt == 1 ? std::optional<QString>(QStringLiteral("new")) : std::nullopt;
        }
    } passwords;
    CAnsweringPrompter prompter(PromptAnswer::Ok);
    CDocumentServices services = Services(&prompter);
    services.Passwords = &passwords;
    CBookmarkDocument again(services);
    ASSERT_TRUE(again.Open(path));
    // Nothing is recovered, so the document opens unmodified.
    EXPECT_FALSE(again.IsModified());
    EXPECT_TRUE(again.JournalNotice().contains(QStringLiteral("could not be recovered")))
        << again.JournalNotice().toStdString();
    // The journal is moved aside to a single ".kept-" file in the journals folder, and the notice
    // names that file.
    EXPECT_FALSE(QFileInfo::exists(JournalPath()));
    const QStringList kept = QDir(journals).entryList({QStringLiteral("*.kept-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(again.JournalNotice().contains(kept.first()));
}

TEST_F(EditJournalTest, ChangesOnAFileChangedSinceAreMergedWithItsChanges) {
    auto doc = NewFile();
    Rename(*doc, 0, QStringLiteral("renamed here"));
    Add(*doc, QStringLiteral("added here"));
    ASSERT_TRUE(doc->FlushJournal());
    doc.reset();
    // Another machine's version arrives (a sync service): one added, one renamed there.
    {
        // This document has no services of its own. It renames gamma and adds a bookmark, then
        // saves over the file.
        CBookmarkDocument there;
        ASSERT_TRUE(there.Open(path));
        auto edit = std::make_unique<CEditBookmarksCommand>(QStringLiteral("Rename"));
        edit->Record(there.CurrentFolder()->Bookmarks.at(2), BookmarkField::Name,
                     QStringLiteral("renamed there"));
        there.Execute(std::move(edit));
        Add(there, QStringLiteral("added there"));
        ASSERT_TRUE(there.SaveFile(path));
    }
    CBookmarkDocument again(Services());
    ASSERT_TRUE(again.Open(path));
    QStringList names;
    for (const CBookmark* b : again.CurrentFolder()->Bookmarks)
        names << b->Name;
    // Only the set of names is compared, not their order. Changes from both sides are present, and
    // beta is untouched.
    names.sort();
    EXPECT_EQ(names,
              QStringList({"added here", "added there", "beta", "renamed here", "renamed there"}));
    EXPECT_TRUE(again.IsModified());
    EXPECT_TRUE(again.JournalNotice().contains(QStringLiteral("merged with")))
        << again.JournalNotice().toStdString();
    // The merged result is itself in the journal: a second kill keeps it.
    const QByteArray merged = Tree(again);
    // The merged tree was journaled, so the third opening recovers exactly it.
    again.Journal()->Detach();
    CBookmarkDocument third(Services());
    ASSERT_TRUE(third.Open(path));
    EXPECT_EQ(Tree(third), merged);
}

TEST_F(EditJournalTest, ChangesGivenUpOrSavedLeaveNothingToRecover) {
    struct Case {
        const char* name;
        std::function<void(CBookmarkDocument&)> end;
    };
    // Each case ends the edit in its own way. Afterwards a new opening must find nothing to
    // recover and no notice.
    const std::vector<Case> cases = {
        {"save", [this](CBookmarkDocument& d) { ASSERT_TRUE(d.SaveFile(path)); }},
        {"don't save", [](CBookmarkDocument& d) { ASSERT_TRUE(d.SaveModified()); }},
        {"close after don't save", [](CBookmarkDocument& d) { ASSERT_TRUE(d.CloseForExit()); }},
        {"automatic save",
         [](CBookmarkDocument& d) {
             auto pending = d.PrepareAutoSave();
             ASSERT_TRUE(pending);
             QString error;
             ASSERT_TRUE(d.FinishAutoSave(*pending,
                                          CBookmarkDocument::WritePending(*pending, error), error));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompter answers No, which for the two cases that ask means not saving.
        CAnsweringPrompter no(PromptAnswer::No);
        auto doc = NewFile();
        // The services are replaced after NewFile so this document asks the prompter.
        doc->SetServices(Services(&no));
        Rename(*doc, 0, QStringLiteral("changed"));
        ASSERT_TRUE(doc->FlushJournal());
        ASSERT_TRUE(QFileInfo::exists(JournalPath()));
        c.end(*doc);
        doc.reset();
        CBookmarkDocument again(Services());
        ASSERT_TRUE(again.Open(path));
        EXPECT_FALSE(again.IsModified());
        EXPECT_TRUE(again.JournalNotice().isEmpty()) << again.JournalNotice().toStdString();
    }
}

TEST_F(EditJournalTest, AnEditAfterThePrepareOfAnAutomaticSaveStaysInTheJournal) {
    auto doc = NewFile();
    Rename(*doc, 0, QStringLiteral("before the save"));
    // The autosave is prepared here, so it takes the first rename only. The second rename is made
    // while it is pending.
    auto pending = doc->PrepareAutoSave();
    ASSERT_TRUE(pending);
    // The window writes on a worker; meanwhile the user goes on.
    Rename(*doc, 1, QStringLiteral("during the save"));
    ASSERT_TRUE(doc->FlushJournal());
    QString error;
    ASSERT_TRUE(
        doc->FinishAutoSave(*pending, CBookmarkDocument::WritePending(*pending, error), error));
    Rename(*doc, 2, QStringLiteral("after the save"));
    ASSERT_TRUE(doc->FlushJournal());
    const QByteArray expected = Tree(*doc);
    doc.reset();
    CBookmarkDocument again(Services());
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(Tree(again), expected);
    // The two recovered changes are the rename made during the save and the one made after it. The
    // first rename was in the autosaved file.
    EXPECT_EQ(again.JournalNotice(),
              QStringLiteral("Recovered 2 changes made before Tessel ended unexpectedly."));
}

TEST_F(EditJournalTest, AFailedJournalWriteIsSaidOnceAndTheChangesStayPending) {
    CAnsweringPrompter prompter(PromptAnswer::Ok);
    auto doc = NewFile();
    doc->SetServices(Services(&prompter));
    // The journals' folder cannot be made: a file stands where it would be.
    QDir(journals).removeRecursively();
    QFile blocker(journals);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Rename(*doc, 0, QStringLiteral("a"));
    EXPECT_FALSE(doc->FlushJournal());
    Rename(*doc, 1, QStringLiteral("b"));
    EXPECT_FALSE(doc->FlushJournal());
    // The user is told once, even though two flushes failed.
    ASSERT_EQ(prompter.texts.size(), 1);
    EXPECT_TRUE(prompter.texts.first().startsWith(
        QStringLiteral("Cannot write the journal of unsaved changes")));
    EXPECT_TRUE(doc->Journal()->HasPending());
    // Once it can be written again, what was pending is written.
    QFile::remove(journals);
    EXPECT_TRUE(doc->FlushJournal());
    const QByteArray expected = Tree(*doc);
    doc.reset();
    CBookmarkDocument again(Services());
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(Tree(again), expected);
}

} // namespace
