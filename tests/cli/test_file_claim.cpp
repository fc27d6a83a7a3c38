// Which commands claim the bookmark file before reading it (the ones that may write it back),
// and what a claim says when another program writes the file or tesselbox holds it open.
#include "cli/CheckLinksCommand.h"
#include "cli/FavoritesCommand.h"
#include "cli/FileSession.h"
#include "cli/FindCommand.h"
#include "cli/ImportExportCommand.h"
#include "cli/TpfCommand.h"
#include "store/BookmarkFileLock.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

// Each case runs one command with a Claim hook that always refuses and a Load hook that always
// fails, so every case must end with a nonzero code. A command that may write back has to ask for
// the claim first and stop at the refusal without calling Load. A read-only command never asks and
// reaches Load exactly once.
TEST(FileClaim, CommandsThatMayWriteClaimTheFileBeforeReadingIt) {
    struct Case {
        const char* label;
        // The run signature takes only the arguments and the io bundle, so commands with different
        // entry points fit one table.
        std::function<int(const QStringList&, const CCliIo&)> run;
        QStringList args;
        bool claims;
    };
    // RunImport takes a third options argument; this wrapper passes it default-constructed so
    // import fits the table's signature.
    const auto import = [](const QStringList& a, const CCliIo& io) {
        return ImportExportCommand::RunImport(a, io, {});
    };
    const Case cases[] = {
        {"import --html", import, {"b.tsb", "--html", "in.html"}, true},
        {"import --stock", import, {"b.tsb", "--stock"}, true},
        {"import --favorites", RunFavoritesImport, {"b.tsb", "--favorites", "/tmp"}, true},
        {"import --tpf", RunTpfImport, {"b.tsb", "--tpf", "in.tpf"}, true},
        {"sync", RunSync, {"b.tsb", "/tmp", "--ops", "1"}, true},
        {"check-links", RunCheckLinksCommand, {"b.tsb"}, true},
        {"export --html", ImportExportCommand::RunExport, {"b.tsb", "--html", "o.html"}, false},
        {"export --favorites", RunFavoritesExport, {"b.tsb", "--favorites", "/tmp"}, false},
        {"export --tpf", RunTpfExport, {"b.tsb", "--tpf", "o.tpf"}, false},
        {"find", FindCommand::RunFind, {"b.tsb", "x"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        int claims = 0;
        int loads = 0;
        CCliIo io;
        // Load counts its calls and fails, so a command that reads stops right after its first
        // load with an error.
        io.Load = [&](const QString&, CliOpen, CCliDocument&, QString& error) {
            ++loads;
            error = "not read in this test";
            return false;
        };
        io.Save = [](const QString&, QString&) { return false; };
        io.Out = &outStream;
        io.Err = &errStream;
        // The refusal text is built from the path, so the expected "tesselcli: b.tsb is taken"
        // line shows that Claim received the bookmark file argument and that its message was
        // printed to err with the program prefix.
        io.Claim = [&](const QString& path, QString& message) {
            ++claims;
            message = path + " is taken";
            return false;
        };
        const int code = c.run(c.args, io);
        EXPECT_NE(code, 0);
        EXPECT_EQ(claims, c.claims ? 1 : 0);
        if (c.claims) {
            // A counted load here would mean the file was read before its claim was settled.
            EXPECT_EQ(loads, 0) << "read before it was claimed";
            EXPECT_TRUE(err.startsWith("tesselcli: b.tsb is taken\n")) << err.toStdString();
        } else {
            // Exactly one load shows that the zero claim count did not come from the command
            // exiting early.
            EXPECT_EQ(loads, 1);
        }
    }
}

TEST(FileClaim, SessionSaysWhoHasTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The variable is pointed at the temporary directory for this test and restored at the end, so
    // whatever the lock code derives from it stays inside that directory.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    const QString file = dir.filePath("b.tsb");
    QString message;

    CBookmarkFileLock writer(file);
    // A writing lock held by a separate CBookmarkFileLock makes the session's claim fail at once,
    // because the wait is 0ms, and the message tells the user to retry.
    ASSERT_EQ(writer.LockWriting(0ms), CBookmarkFileLock::Status::Locked);
    CCliFileSession first;
    EXPECT_FALSE(first.Claim(file, message, 0ms));
    EXPECT_EQ(message, file + " is being written by another program; try again");
    writer.UnlockWriting();

    CBookmarkFileLock box(file);
    // HoldOpen marks the file as open in tesselbox. The claim is then refused with a message that
    // names tesselbox and mentions --force.
    ASSERT_TRUE(box.HoldOpen());
    EXPECT_FALSE(first.Claim(file, message, 0ms));
    EXPECT_TRUE(message.startsWith(file + " is open in tesselbox")) << message.toStdString();
    EXPECT_TRUE(message.contains("--force")) << message.toStdString();
    // The writing lock can be taken right after the refusal, which shows the failed claim gave
    // back anything it had taken.
    EXPECT_EQ(writer.LockWriting(0ms), CBookmarkFileLock::Status::Locked)
        << "a refused claim keeps no lock";
    writer.UnlockWriting();

    CCliFileSession forced;
    forced.SetForce(true);
    // With force set, the claim succeeds even though box still holds the file open. It keeps the
    // writing lock Busy until Release is called.
    EXPECT_TRUE(forced.Claim(file, message, 0ms));
    EXPECT_EQ(writer.LockWriting(0ms), CBookmarkFileLock::Status::Busy) << "claimed until released";
    forced.Release();
    EXPECT_EQ(writer.LockWriting(0ms), CBookmarkFileLock::Status::Locked);
    qputenv("XDG_RUNTIME_DIR", saved);
}
