/*
 * Checks the desktop fakes used in place of hot keys, autostart entries, the browser monitor
 * control and idle time. Each fake records its calls, and some can be set to refuse or to fail.
 */
#include "platform/DesktopFakes.h"

#include <gtest/gtest.h>

namespace {

using Call = CFakeHotKeys::Call;

TEST(FakeHotKeys, RecordsRegistrationsAndFiresOnlyRegisteredIds) {
    CFakeHotKeys keys;
    std::vector<int> fired;
    keys.SetHandler([&](int id) { fired.push_back(id); });
    // Refuse makes any later Register of this value fail.
    keys.Refuse(0x60071);

    EXPECT_TRUE(keys.Register(1, 0x60070));
    // Value 0 is refused, and so is a value already held by another id.
    EXPECT_FALSE(keys.Register(6, 0));
    EXPECT_FALSE(keys.Register(4, 0x60071));
    EXPECT_FALSE(keys.Register(5, 0x60070)) << "held by id 1";
    // Failed registrations are recorded too, each with its result.
    EXPECT_EQ(keys.Registrations(),
              (std::vector<Call>{
                  {1, 0x60070, true}, {6, 0, false}, {4, 0x60071, false}, {5, 0x60070, false}}));

    EXPECT_TRUE(keys.Press(1));
    // Press is false for an id that holds no registration, and the handler does not run; only the
    // press of id 1 reaches it.
    EXPECT_FALSE(keys.Press(4));
    keys.Unregister(1);
    EXPECT_FALSE(keys.Press(1));
    EXPECT_EQ(fired, std::vector<int>{1});
    EXPECT_EQ(keys.Unregistrations(), std::vector<int>{1});
    EXPECT_TRUE(keys.Registered().empty());
}

TEST(FakeAutostart, KeepsEntriesAndCanFail) {
    CFakeAutostart autostart;
    EXPECT_TRUE(autostart.Set("Tessel", "/usr/bin/tesselbox"));
    EXPECT_TRUE(autostart.Exists("Tessel"));
    EXPECT_EQ(autostart.Program("Tessel"), "/usr/bin/tesselbox");
    // While failing, Set and Remove return false and change nothing, so the entry stays.
    autostart.SetFailing(true);
    EXPECT_FALSE(autostart.Remove("Tessel"));
    EXPECT_FALSE(autostart.Set("TesselMonitor", "/usr/bin/tesselwatch"));
    EXPECT_TRUE(autostart.Exists("Tessel"));
    autostart.SetFailing(false);
    EXPECT_TRUE(autostart.Remove("Tessel"));
    EXPECT_TRUE(autostart.Entries().empty());
}

TEST(FakeBrowserMonitorControl, RunsFromStartUntilClose) {
    CFakeBrowserMonitorControl monitor;
    monitor.SetProgram("/opt/tessel/tesselwatch");
    // A Close with nothing running is false but still counted, which is why Closes is 2 at the
    // end.
    EXPECT_FALSE(monitor.Close());
    EXPECT_TRUE(monitor.Start(monitor.FindProgram()));
    EXPECT_TRUE(monitor.Running());
    EXPECT_TRUE(monitor.Close());
    EXPECT_FALSE(monitor.Running());
    monitor.SetStartFails(true);
    EXPECT_FALSE(monitor.Start("/opt/tessel/tesselwatch"));
    // The failed Start is recorded as well.
    EXPECT_EQ(monitor.Starts(),
              (QStringList{"/opt/tessel/tesselwatch", "/opt/tessel/tesselwatch"}));
    EXPECT_EQ(monitor.Closes(), 2);
}

TEST(FakeIdleTime, AnswersWhatTheTestSets) {
    CFakeIdleTime idle;
    idle.Set(300001);
    EXPECT_EQ(idle.MillisecondsSinceInput(), 300001u);
    idle.Set(std::nullopt);
    EXPECT_FALSE(idle.MillisecondsSinceInput().has_value());
    // Queries counts the MillisecondsSinceInput calls, not the Set calls.
    EXPECT_EQ(idle.Queries(), 2);
}

} // namespace
