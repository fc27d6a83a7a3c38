// A browser's store is read on a worker thread: the window goes on being served, a progress
// dialog shows after a moment, and its Cancel ends the wait at once and stops the worker.

#include "ui/exchange/StoreReadProgress.h"

#include <QApplication>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A store reader that answers when the test lets it, or stops when cancelled.
struct HeldReader {
    struct State {
        std::atomic<bool> release{false};
        std::atomic<bool> sawCancel{false};
        std::atomic<bool> ended{false};
        std::atomic<bool> onWindowThread{false};
        SBrowserStoreRead answer; // set before release
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    CStoreReadProgress::ReadFunction Function(QThread* window) const {
        return [state = state, window](const QString&, BrowserStores::Kind,
                                       BrowserStores::CancelFlag cancel) {
            state->onWindowThread = QThread::currentThread() == window;
            while (!state->release && !(cancel && cancel->load()))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            state->sawCancel = cancel && cancel->load();
            SBrowserStoreRead read = state->release ? state->answer : SBrowserStoreRead();
            state->ended = true;
            return read;
        };
    }
};

SBrowserStoreRead Answer(bool ok) {
    SBrowserStoreRead read;
    read.Ok = ok;
    if (ok) {
        SBrowserStoreEntry bar;
        bar.IsFolder = true;
        bar.Name = u"Bookmarks bar"_s;
        read.Roots = {bar};
    } else {
        read.Error = u"the file is damaged"_s;
    }
    return read;
}

} // namespace

TEST(StoreReadProgress, TheWindowIsServedWhileAStoreIsReadAndCancelStopsTheReading) {
    enum class Then { AnswerAtOnce, AnswerLater, FailLater, Cancel };
    const struct {
        const char* name;
        Then then;
        bool ok;
        bool cancelled;
        bool dialogShown;
    } cases[] = {
        {"a small store", Then::AnswerAtOnce, true, false, false},
        {"a large store", Then::AnswerLater, true, false, true},
        {"a damaged large store", Then::FailLater, false, false, true},
        {"cancelled", Then::Cancel, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.show();
        HeldReader reader;
        if (c.then == Then::AnswerAtOnce) {
            reader.state->answer = Answer(true);
            reader.state->release = true;
        }
        CStoreReadProgress progress(&window, reader.Function(QThread::currentThread()));
        // What the window does meanwhile: a timer's ticks, and the test acting as the user.
        int ticks = 0;
        bool dialogSeen = false;
        QString label;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            ++ticks;
            QProgressDialog* dialog = progress.Dialog();
            if (!dialog || !dialog->isVisible() || dialogSeen)
                return;
            dialogSeen = true;
            label = dialog->labelText();
            if (c.then == Then::Cancel) {
                QPushButton* cancel = dialog->findChild<QPushButton*>();
                ASSERT_NE(cancel, nullptr);
                EXPECT_EQ(cancel->text(), u"Cancel"_s);
                cancel->click();
            } else {
                reader.state->answer = Answer(c.then == Then::AnswerLater);
                reader.state->release = true;
            }
        });
        user.start(10);
        const SBrowserStoreRead read = progress.Read(
            u"/home/u/.config/chromium/Default/Bookmarks"_s, BrowserStores::Kind::ChromiumJson);
        user.stop();
        EXPECT_EQ(read.Ok, c.ok);
        EXPECT_EQ(read.Cancelled, c.cancelled);
        EXPECT_EQ(dialogSeen, c.dialogShown);
        EXPECT_FALSE(reader.state->onWindowThread);
        if (c.dialogShown) {
            // The window's timers ran throughout the wait.
            EXPECT_GE(ticks, 10);
            EXPECT_EQ(label, u"Reading /home/u/.config/chromium/Default/Bookmarks..."_s);
        }
        if (c.ok) {
            ASSERT_EQ(read.Roots.size(), 1);
            EXPECT_EQ(read.Roots[0].Name, u"Bookmarks bar"_s);
            // The dialog, when it was shown, stays for the adding, without Cancel.
            if (c.dialogShown) {
                ASSERT_NE(progress.Dialog(), nullptr);
                EXPECT_EQ(progress.Dialog()->findChild<QPushButton*>(), nullptr);
                progress.Added(4000);
                EXPECT_EQ(progress.Dialog()->labelText(),
                          u"%1 bookmarks added..."_s.arg(QLocale().toString(4000)));
            }
        } else {
            EXPECT_EQ(progress.Dialog(), nullptr);
            if (!c.cancelled) {
                EXPECT_EQ(read.Error, u"the file is damaged"_s);
            }
        }
        // The worker ends: a cancelled one because it was told.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!reader.state->ended && std::chrono::steady_clock::now() < until)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(reader.state->ended);
        EXPECT_EQ(reader.state->sawCancel.load(), c.cancelled);
    }
}

TEST(StoreReadProgress, AStoreReadQuicklyButAddedSlowlyShowsItsCountAndTheWindowIsPainted) {
    QWidget window;
    window.show();
    HeldReader reader;
    reader.state->answer = Answer(true);
    reader.state->release = true;
    CStoreReadProgress progress(&window, reader.Function(QThread::currentThread()));
    const SBrowserStoreRead read = progress.Read(u"/home/u/.config/chromium/Default/Bookmarks"_s,
                                                 BrowserStores::Kind::ChromiumJson);
    ASSERT_TRUE(read.Ok);
    EXPECT_EQ(progress.Dialog(), nullptr);

    // The adding, as BrowserStores::AddEntries reports it: a count every few hundred
    // bookmarks, each batch taking a while on the window's thread.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    const auto start = std::chrono::steady_clock::now();
    int count = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(900)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count += 500;
        progress.Added(count);
    }
    timer.stop();
    ASSERT_NE(progress.Dialog(), nullptr);
    EXPECT_TRUE(progress.Dialog()->isVisible());
    EXPECT_EQ(progress.Dialog()->findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(progress.Dialog()->labelText(),
              u"%1 bookmarks added..."_s.arg(QLocale().toString(count)));
    // The window's timers ran during the adding, once the dialog was up.
    EXPECT_GE(ticks, 5);
}
