/*
 * Tests the start-up check that decides whether a new process goes on or hands its command line to
 * an instance that is already running. CInstanceCheck works against CFakeRunningInstances, which
 * writes each call into a log, and the tests compare that whole log, so the order of find,
 * restore, foreground, copydata, post, send, popup and hotkey steps is checked too. Run returns
 * true when the start should go on and false when it was handed over or failed. Hand-over records
 * from HandOverRecord::Make are also fed straight to ReceiveHandOver and ReceiveFileHandOver, and
 * RecordingTarget counts what reaches the receiver.
 */
#include "app/HotKeyActions.h"
#include "app/InstanceCheck.h"
#include "app/InstanceCheckFake.h"
#include "common/CommandIds.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using UrlListText::Pair;

namespace {

// Stands for the main window of a running instance and its add-URLs flow.
struct RecordingTarget final : IAddUrlsTarget {
    // Counts calls so a test can compare the count with the receiver's answer; a refused record
    // must leave it at 0.
    void BringToFront() override { ++broughtToFront; }
    // Keeps each AddUrls call as its own list, so one call with two pairs can be told apart from
    // two calls.
    void AddUrls(const std::vector<Pair>& p) override { added.push_back(p); }
    int broughtToFront = 0;
    std::vector<std::vector<Pair>> added;
};

// Tests pass only the switches and files, so {} is the empty command line case.
CAppCommandLineInfo Parse(const QStringList& arguments) {
    CAppCommandLineInfo info;
    info.ParseCommandLine(arguments);
    return info;
}

} // namespace

// With no instance, or with -newinstance while A runs, Run returns true and A is not brought
// forward.
TEST(InstanceCheck, NoInstanceOrNewInstanceGoesOn) {
    CFakeRunningInstances none;
    EXPECT_TRUE(CInstanceCheck(none).Run(Parse({})));

    CFakeRunningInstances one;
    one.Add(u"A"_s);
    EXPECT_TRUE(CInstanceCheck(one).Run(Parse({u"-newinstance"_s, u"a.tsb"_s})));
    EXPECT_FALSE(one.log.contains(u"foreground A"_s));
}

TEST(InstanceCheck, BringsTheRunningInstanceForward) {
    struct Case {
        const char* name;
        QStringList arguments;
        bool minimized;
        QStringList log;
    };
    // B is added in every case but never shows in a log, so only the first instance found is acted
    // on. Restore comes only for a minimized window with no argument or /show; a file argument
    // skips it even when minimized.
    const Case cases[] = {
        {"empty command line restores a minimized window",
         {},
         true,
         {u"find"_s, u"restore A"_s, u"foreground A"_s}},
        {"show restores a minimized window",
         {u"/show"_s},
         true,
         {u"find"_s, u"restore A"_s, u"foreground A"_s}},
        {"a file argument brings it forward without restoring",
         {u"somefile.tsb"_s},
         true,
         {u"find"_s, u"foreground A"_s}},
        {"a window that is not minimized is only brought forward",
         {},
         false,
         {u"find"_s, u"foreground A"_s}},
        {"addbookmark posts 33175",
         {u"/addbookmark"_s},
         false,
         {u"find"_s, u"foreground A"_s, u"post A 33175"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeRunningInstances instances;
        // Add returns a reference to the fake instance, so its flags are set in place before Run.
        instances.Add(u"A"_s).minimized = c.minimized;
        instances.Add(u"B"_s);
        EXPECT_FALSE(CInstanceCheck(instances).Run(Parse(c.arguments)));
        EXPECT_EQ(instances.log, c.log);
    }
}

TEST(InstanceCheck, HandsTheUrlListToTheFirstInstance) {
    CFakeRunningInstances instances;
    RecordingTarget receiver;
    // Wires the fake instance to the real receiver, so the record passes the same checks a running
    // instance applies, and the receiver's return value becomes the answer.
    instances.Add(u"A"_s).onCopyData = [&](const CCopyDataRecord& record) {
        return ReceiveHandOver(record, receiver);
    };
    EXPECT_FALSE(CInstanceCheck(instances).Run(Parse({u"/ADDURLS"_s, u"http://a/,A"_s})));
    // Foreground is logged before the copydata, which carries dwData 33570 and the text as given.
    EXPECT_EQ(instances.log,
              (QStringList{u"find"_s, u"foreground A"_s, u"copydata A 33570 http://a/,A"_s}));
    // The receiver brings its window forward once itself, besides the sender's foreground step.
    EXPECT_EQ(receiver.broughtToFront, 1);
    ASSERT_EQ(receiver.added.size(), 1u);
    EXPECT_EQ(receiver.added[0], (std::vector<Pair>{{u"http://a/"_s, u"A"_s}}));
}

TEST(InstanceCheck, OpenSwitchHandsTheFileOverBeforeTheOtherCommands) {
    CFakeRunningInstances instances;
    QStringList opened;
    instances.Add(u"A"_s).onCopyData = [&](const CCopyDataRecord& record) {
        return ReceiveFileHandOver(record, [&](const QString& file) {
            opened << file;
            return true;
        });
    };
    // /addclipboard is given before -open, yet the log shows the file's copydata first and the
    // post after it, so argument order does not set the order of hand-over.
    EXPECT_FALSE(CInstanceCheck(instances).Run(
        Parse({u"/addclipboard"_s, u"-open"_s, u"/home/x/a b.tsb"_s})));
    // The path with a space travels whole in one record.
    EXPECT_EQ(instances.log,
              (QStringList{u"find"_s, u"foreground A"_s, u"copydata A 57601 /home/x/a b.tsb"_s,
                           u"post A 57637"_s}));
    EXPECT_EQ(opened, QStringList{u"/home/x/a b.tsb"_s});
}

TEST(HandOver, FileReceiverRefusesWhatIsNotAValidFileHandOver) {
    struct Case {
        const char* name;
        CCopyDataRecord record;
        int answer;
    };
    // Built from a valid record and then stripped of its marker, so the marker is the only
    // difference.
    CCopyDataRecord noMarker = HandOverRecord::Make(Cmd::FileOpen, u"/a.tsb"_s);
    noMarker.marker.clear();
    // The answer also serves as the expected number of opened files, 0 or 1.
    const Case cases[] = {
        {"valid", HandOverRecord::Make(Cmd::FileOpen, u"/a.tsb"_s), 1},
        {"no marker", noMarker, 0},
        {"the URL list's dwData", HandOverRecord::Make(Cmd::AddUrlsShellCommand, u"/a.tsb"_s), 0},
        {"empty file name", HandOverRecord::Make(Cmd::FileOpen, QString()), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList opened;
        EXPECT_EQ(ReceiveFileHandOver(c.record,
                                      [&](const QString& file) {
                                          opened << file;
                                          return true;
                                      }),
                  c.answer);
        EXPECT_EQ(opened.size(), c.answer);
    }
    // The instance's answer when the file could not be opened.
    EXPECT_EQ(ReceiveFileHandOver(HandOverRecord::Make(Cmd::FileOpen, u"/a.tsb"_s),
                                  [](const QString&) { return false; }),
              0);
}

// A disabled window stands for a modal dialog: restore and foreground still happen, then a popup
// takes the place of the post and copydata steps.
TEST(InstanceCheck, ModalDialogDropsTheCommand) {
    CFakeRunningInstances instances;
    auto& a = instances.Add(u"A"_s);
    a.enabled = false;
    a.minimized = true;
    EXPECT_FALSE(CInstanceCheck(instances).Run(
        Parse({u"/show"_s, u"/addbookmark"_s, u"/addurls"_s, u"u,t"_s})));
    EXPECT_EQ(instances.log,
              (QStringList{u"find"_s, u"restore A"_s, u"foreground A"_s, u"popup A"_s}));
}

TEST(InstanceCheck, ExitClosesEveryInstanceInTurn) {
    CFakeRunningInstances instances;
    instances.Add(u"A"_s);
    instances.Add(u"B"_s);
    // After each send the instances are found again; the loop ends when find returns none.
    EXPECT_FALSE(CInstanceCheck(instances).Run(Parse({u"/exit"_s})));
    EXPECT_EQ(instances.log,
              (QStringList{u"find"_s, u"send A 32774"_s, u"find"_s, u"send B 32774"_s, u"find"_s}));
    // The fake drops an instance once it closes on exit.
    EXPECT_TRUE(instances.FindAll().empty());
}

TEST(InstanceCheck, ExitWithNoInstanceEndsAtOnce) {
    CFakeRunningInstances instances;
    // The dash form is taken like /exit; one find that returns nothing ends it, and Run still
    // returns false so no new instance starts.
    EXPECT_FALSE(CInstanceCheck(instances).Run(Parse({u"-exit"_s})));
    EXPECT_EQ(instances.log, QStringList{u"find"_s});
}

TEST(InstanceCheck, ExitAsksAnInstanceThatStaysOnlyOnce) {
    CFakeRunningInstances instances;
    instances.Add(u"A"_s).closesOnExit = false;
    instances.Add(u"B"_s);
    // CloseAll is called without Run. A stays after its send yet is not sent to again; the next
    // round goes to B, and the last find ends the loop with A left.
    CInstanceCheck(instances).CloseAll();
    EXPECT_EQ(instances.log,
              (QStringList{u"find"_s, u"send A 32774"_s, u"find"_s, u"send B 32774"_s, u"find"_s}));
    EXPECT_EQ(instances.FindAll(), std::vector<InstanceId>{u"A"_s});
}

TEST(HandOver, RecordCarriesTheTextWithItsNul) {
    const CCopyDataRecord record = HandOverRecord::Make(Cmd::AddUrlsShellCommand, u"ab\u00e9"_s);
    EXPECT_EQ(record.marker, HandOverMarker());
    EXPECT_EQ(record.marker.size(), 38);
    EXPECT_EQ(record.dwData, 33570u);
    EXPECT_EQ(record.data, QByteArray("a\0b\0\xe9\0\0\0", 8));
    QString text;
    // Text reports success as a bool and gives the text through its out parameter.
    ASSERT_TRUE(HandOverRecord::Text(record, text));
    EXPECT_EQ(text, u"ab\u00e9"_s);
}

TEST(HandOver, ReceiverRefusesWhatIsNotAValidHandOver) {
    const CCopyDataRecord good = HandOverRecord::Make(Cmd::AddUrlsShellCommand, u"http://a/,A"_s);
    // Copies the valid record and applies one change, so each case differs from it in one field.
    auto with = [&](auto change) {
        CCopyDataRecord r = good;
        change(r);
        return r;
    };
    struct Case {
        const char* name;
        CCopyDataRecord record;
        int answer;
    };
    // The marker must match exactly, case included, and the dwData must be 33570. Data must be
    // non-empty with an even byte count, and the text must split into url and title pairs. Bytes
    // after the first NUL are ignored, so the last case is still accepted.
    const Case cases[] = {
        {"valid", good, 1},
        {"no marker", with([](CCopyDataRecord& r) { r.marker.clear(); }), 0},
        {"wrong marker",
         with([](CCopyDataRecord& r) { r.marker = u"{00000000-0000-0000-0000-000000000000}"_s; }),
         0},
        {"marker in other case", with([](CCopyDataRecord& r) { r.marker = r.marker.toLower(); }),
         0},
        {"marker with more text", with([](CCopyDataRecord& r) { r.marker += u" "_s; }), 0},
        {"other dwData", with([](CCopyDataRecord& r) { r.dwData = 33571; }), 0},
        {"no data", with([](CCopyDataRecord& r) { r.data.clear(); }), 0},
        {"odd byte count", with([](CCopyDataRecord& r) { r.data.chop(1); }), 0},
        {"three fields", HandOverRecord::Make(Cmd::AddUrlsShellCommand, u"u,t,v"_s), 0},
        {"empty text", HandOverRecord::Make(Cmd::AddUrlsShellCommand, QString()), 0},
        {"text ends at the first NUL",
         with([](CCopyDataRecord& r) { r.data.append(QByteArray("x\0,\0y\0\0\0", 8)); }), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTarget target;
        // A refused record touches the target not at all; an accepted one brings it forward once
        // and adds once.
        EXPECT_EQ(ReceiveHandOver(c.record, target), c.answer);
        EXPECT_EQ(target.broughtToFront, c.answer);
        EXPECT_EQ(target.added.size(), static_cast<size_t>(c.answer));
    }
}

TEST(HandOver, OwnWindowRunsTheCommandDirectly) {
    RecordingTarget self;
    // Applies the same pair parsing without a record: four fields make one AddUrls call with two
    // pairs, while a lone field returns false and adds nothing.
    EXPECT_TRUE(RunUrlListHere(self, u"u1,t1,u2,t2"_s));
    ASSERT_EQ(self.added.size(), 1u);
    EXPECT_EQ(self.added[0].size(), 2u);
    EXPECT_FALSE(RunUrlListHere(self, u"u1"_s));
    EXPECT_EQ(self.added.size(), 1u);
}

TEST(ShellCommand, FactoryKnowsOnlyAddUrls) {
    RecordingTarget target;
    // Create returns null for every id but 33570, including its neighbours and its negative.
    for (int id : {0, 1, 33569, 33571, Cmd::Exit, Cmd::OpenTessel, -33570})
        EXPECT_EQ(ShellCommandFactory::Create(id, &target), nullptr) << id;
    auto command = ShellCommandFactory::Create(33570, &target);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->Id(), 33570);
    // The backslash keeps the comma inside the url, so "a\,b" is one url; ArgumentToText gives
    // back the same text that was set.
    command->SetArgumentFromText(u"a\\,b,T,"_s);
    EXPECT_EQ(command->ArgumentToText(), u"a\\,b,T,"_s);
    EXPECT_TRUE(command->Execute());
    ASSERT_EQ(target.added.size(), 1u);
    EXPECT_EQ(target.added[0], (std::vector<Pair>{{u"a,b"_s, u"T"_s}}));
}

// A pair whose url is empty still makes Execute succeed and bring the window forward, but nothing
// is added.
TEST(ShellCommand, PairsWithEmptyUrlsOnlyBringTheWindowForward) {
    RecordingTarget target;
    CAddUrlsShellCommand command(&target);
    command.SetArgumentFromText(u",title"_s);
    EXPECT_TRUE(command.Execute());
    EXPECT_EQ(target.broughtToFront, 1);
    EXPECT_TRUE(target.added.empty());
}

// A file to open needs the instance itself: a modal dialog that closes soon is waited for; one
// that stays makes the start give up, say why and fail, and the instance keeps it. Exit is asked
// at once: the instance decides whether it can end while it shows a dialog, and a refusal is
// said and fails the start.
TEST(InstanceCheck, OpenAndExitWaitForAModalDialogOnlySoLong) {
    struct Case {
        const char* name;
        QStringList arguments;
        int enabledAfterAsks; // 0: the dialog stays
        bool closesOnExit;
        QStringList log;
        QString failure; // empty: the start got its way
    };
    // Waits are cut to 300 ms with 10 ms polls so the give-up case ends quickly. Exit is not held
    // back by the disabled window: both exit logs match and only closesOnExit decides the failure.
    const Case cases[] = {
        {"open waits for a dialog that closes",
         {u"-open"_s, u"/b.tsb"_s},
         3,
         true,
         {u"find"_s, u"foreground A"_s, u"copydata A 57601 /b.tsb"_s},
         {}},
        {"open gives up on a dialog that stays",
         {u"-open"_s, u"/b.tsb"_s},
         0,
         true,
         {u"find"_s, u"foreground A"_s, u"popup A"_s},
         u"Tessel is showing a dialog; /b.tsb was not opened."_s},
        {"exit with a dialog up, ended by the instance",
         {u"/exit"_s},
         0,
         true,
         {u"find"_s, u"send A 32774"_s, u"find"_s},
         {}},
        {"exit with a dialog up, refused by the instance",
         {u"/exit"_s},
         0,
         false,
         {u"find"_s, u"send A 32774"_s, u"find"_s},
         u"Tessel did not exit (it may be showing a dialog)."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeRunningInstances instances;
        auto& a = instances.Add(u"A"_s);
        a.enabled = false;
        a.enabledAfterAsks = c.enabledAfterAsks;
        a.closesOnExit = c.closesOnExit;
        a.onCopyData = [](const CCopyDataRecord&) { return 1; };
        CInstanceCheck check(instances);
        check.SetWaits(/*modalMs=*/300, /*handledMs=*/300, /*pollMs=*/10);
        EXPECT_FALSE(check.Run(Parse(c.arguments)));
        EXPECT_EQ(instances.log, c.log);
        // The exit code is 1 exactly when a failure message is expected.
        EXPECT_EQ(check.ExitCode(), c.failure.isEmpty() ? 0 : 1);
        // value(0) yields an empty string when there is no failure, so an empty expected failure
        // compares equal.
        EXPECT_EQ(check.Failures().value(0), c.failure);
    }
}

// A hot key action from the command line goes to the running instance as it is, and leaves the
// window with the keyboard focus alone (no restore, no foreground): the typing ones type there.
TEST(InstanceCheck, HotKeyActionIsHandedOverWithoutBringingTheInstanceForward) {
    CFakeRunningInstances one;
    one.Add(u"A"_s).minimized = true;
    CInstanceCheck check(one);
    EXPECT_FALSE(check.Run(Parse({u"/hotkey"_s, u"type-password"_s})));
    // The action goes over as a number; even though A is minimized there is no restore and no
    // foreground.
    EXPECT_EQ(one.log, (QStringList{u"find"_s, u"hotkey A 4"_s}));
    EXPECT_EQ(check.ExitCode(), 0);

    // Without an instance the start goes on (and runs the action itself).
    CFakeRunningInstances none;
    // With no instance Run returns true so this process goes on.
    EXPECT_TRUE(CInstanceCheck(none).Run(Parse({u"/hotkey"_s, u"show-hide"_s})));
}

TEST(InstanceCheck, UnknownHotKeyActionFailsAndNamesTheActions) {
    CFakeRunningInstances one;
    one.Add(u"A"_s);
    CInstanceCheck check(one);
    // An unknown name fails before any instance is looked for, so the log stays empty.
    EXPECT_FALSE(check.Run(Parse({u"/hotkey"_s, u"type-everything"_s})));
    EXPECT_TRUE(one.log.isEmpty());
    EXPECT_EQ(check.ExitCode(), 1);
    ASSERT_EQ(check.Failures().size(), 1);
    // The message names the bad action and lists the known ones, such as type-user-name.
    EXPECT_TRUE(check.Failures().front().contains(u"type-everything"_s));
    EXPECT_TRUE(check.Failures().front().contains(u"type-user-name"_s));
    // Not even without an instance does it start one.
    CFakeRunningInstances none;
    // /hotkey without a name fails too, even with no instance.
    EXPECT_FALSE(CInstanceCheck(none).Run(Parse({u"/hotkey"_s})));
}

TEST(HotKeyActions, CommandLineNamesTheProgramAndQuotesWhatAShellWouldSplit) {
    // A plain path goes unquoted. A path with a space or apostrophe is put in single quotes, each
    // apostrophe written as '\'' to close, escape and reopen the quote.
    EXPECT_EQ(HotKeyActions::CommandLine(u"/usr/bin/tesselbox"_s, 3),
              u"/usr/bin/tesselbox /hotkey type-user-name"_s);
    EXPECT_EQ(HotKeyActions::CommandLine(u"/opt/my apps/it's/tesselbox"_s, 1),
              u"'/opt/my apps/it'\\''s/tesselbox' /hotkey add-from-browser"_s);
    // An id with no action gives an empty command line.
    EXPECT_EQ(HotKeyActions::CommandLine(u"tesselbox"_s, 9), QString());
    // IdOf accepts upper case, and NameOf gives back the listed name, so each name round-trips.
    for (const QString& name : HotKeyActions::Names())
        EXPECT_EQ(HotKeyActions::NameOf(HotKeyActions::IdOf(name.toUpper())), name);
}
