#include "DesktopTestSupport.h"

#include "platform/X11HotKeys.h"
#include "platform/X11IdleTime.h"
#include "platform/X11KeySink.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace desktoptest;

namespace {

constexpr int kCtrlShiftF5 = 0x60074;
constexpr int kCtrlShiftF6 = 0x60075;
constexpr std::uint16_t kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
// The lock-key forms of a grab: Caps Lock, Num Lock (Mod2 in the server's keymap), both.
constexpr std::uint16_t kLockForms[] = {XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                        XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

class X11Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        EnsureApp();
        server = std::make_unique<Xvfb>();
        ASSERT_FALSE(server->Display().isEmpty()) << "Xvfb could not be started";
        typist = std::make_unique<XClient>(server->Display());
        ASSERT_TRUE(typist->Connected());
        hotKeys = std::make_unique<CX11HotKeys>(server->Display().constData());
        ASSERT_TRUE(hotKeys->Connected());
        hotKeys->SetHandler([this](int id) { fired.push_back(id); });
    }

    // Serves the event loop until the handler has fired `count` times in all. Presses arrive
    // in order, so a press that should not fire shows as an extra id before a later one.
    bool FiredCount(std::size_t count) {
        return ServeUntil([&] { return fired.size() >= count; }) && fired.size() == count;
    }

    std::unique_ptr<Xvfb> server;
    std::unique_ptr<XClient> typist;
    std::unique_ptr<CX11HotKeys> hotKeys;
    std::vector<int> fired;
};

TEST_F(X11Desktop, StoredValueFiresWithAndWithoutLockKeys) {
    ASSERT_TRUE(hotKeys->Register(3, kCtrlShiftF5));

    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    ASSERT_TRUE(FiredCount(1));

    // Other modifiers, or none, are other keys.
    typist->Chord({XK_F5});
    typist->Chord({XK_Control_L, XK_F5});
    typist->Chord({XK_Control_L, XK_Alt_L, XK_Shift_L, XK_F5});
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    ASSERT_TRUE(FiredCount(2));

    typist->Chord({XK_Num_Lock});
    ASSERT_NE(typist->ModifierState() & XCB_MOD_MASK_2, 0) << "Num Lock did not come on";
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    ASSERT_TRUE(FiredCount(3));

    typist->Chord({XK_Caps_Lock});
    ASSERT_NE(typist->ModifierState() & XCB_MOD_MASK_LOCK, 0) << "Caps Lock did not come on";
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    ASSERT_TRUE(FiredCount(4));
    EXPECT_EQ(fired, (std::vector<int>{3, 3, 3, 3}));
}

TEST_F(X11Desktop, UnregisteredKeyNoLongerFires) {
    ASSERT_TRUE(hotKeys->Register(3, kCtrlShiftF5));
    ASSERT_TRUE(hotKeys->Register(4, kCtrlShiftF6));
    hotKeys->Unregister(3);
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F6});
    ASSERT_TRUE(FiredCount(1));
    EXPECT_EQ(fired, (std::vector<int>{4}));

    // Registering an id again moves it to the new key.
    ASSERT_TRUE(hotKeys->Register(4, kCtrlShiftF5));
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F6});
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    ASSERT_TRUE(FiredCount(2));
    EXPECT_EQ(fired, (std::vector<int>{4, 4}));

    // A failed registration of the id gives up its old key too.
    EXPECT_FALSE(hotKeys->Register(4, 0));
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    ASSERT_TRUE(hotKeys->Register(5, kCtrlShiftF6));
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F6});
    ASSERT_TRUE(FiredCount(3));
    EXPECT_EQ(fired, (std::vector<int>{4, 4, 5}));
}

TEST_F(X11Desktop, HandlerMayChangeTheRegistrations) {
    constexpr int kCtrlShiftF7 = 0x60076;
    ASSERT_TRUE(hotKeys->Register(3, kCtrlShiftF5));
    hotKeys->SetHandler([this](int id) {
        fired.push_back(id);
        if (id == 3) {
            hotKeys->Unregister(3);
            hotKeys->Register(5, kCtrlShiftF7);
        }
    });
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    ASSERT_TRUE(FiredCount(1));
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F7});
    ASSERT_TRUE(FiredCount(2));
    EXPECT_EQ(fired, (std::vector<int>{3, 5}));
}

TEST_F(X11Desktop, KeyMovedToAnotherKeycodeIsGrabbedThere) {
    ASSERT_TRUE(hotKeys->Register(3, kCtrlShiftF5));
    const std::uint8_t spare = typist->SpareKeycode();
    if (spare == 0)
        GTEST_SKIP() << "the server's keymap has no free keycode";
    const std::uint8_t control = typist->Keycode(XK_Control_L);
    const std::uint8_t shift = typist->Keycode(XK_Shift_L);
    typist->MapKeysym(spare, XK_F5);
    // The new grab follows the change notice, which the event loop reads at its own pace:
    // press until the key arrives.
    bool arrived = false;
    for (int attempt = 0; attempt < 150 && !arrived; ++attempt) {
        typist->ChordCodes({control, shift, spare});
        arrived = ServeUntil([&] { return !fired.empty(); }, 200);
    }
    ASSERT_TRUE(arrived);
    EXPECT_EQ(fired.front(), 3);
}

// A key that the keyboard mapping lacks when it registers is still wanted: once a change of the
// mapping gives it a keycode, it is grabbed there and fires.
TEST_F(X11Desktop, KeyMissingFromTheKeymapIsGrabbedOnceTheKeymapHasIt) {
    constexpr int kCtrlShiftF7 = 0x60076;
    // Take F7 out of the keymap (a fresh client reads the mapping as it is now).
    for (int i = 0; i < 8; ++i) {
        XClient now(server->Display());
        const std::uint8_t code = now.Keycode(XK_F7);
        if (code == 0)
            break;
        typist->MapKeysym(code, XCB_NO_SYMBOL);
    }
    ASSERT_EQ(XClient(server->Display()).Keycode(XK_F7), 0);
    ServeUntil([] { return false; }, 300); // the change notices of the removal are read
    EXPECT_FALSE(hotKeys->Register(3, kCtrlShiftF7));

    const std::uint8_t spare = typist->SpareKeycode();
    ASSERT_NE(spare, 0);
    const std::uint8_t control = typist->Keycode(XK_Control_L);
    const std::uint8_t shift = typist->Keycode(XK_Shift_L);
    typist->MapKeysym(spare, XK_F7);
    bool arrived = false;
    for (int attempt = 0; attempt < 150 && !arrived; ++attempt) {
        typist->ChordCodes({control, shift, spare});
        arrived = ServeUntil([&] { return !fired.empty(); }, 200);
    }
    ASSERT_TRUE(arrived);
    EXPECT_EQ(fired.front(), 3);
}

TEST_F(X11Desktop, KeyHeldByAnotherClientFailsWithoutHarm) {
    XClient other(server->Display());
    ASSERT_TRUE(other.Connected());
    ASSERT_TRUE(other.GrabKey(XK_F5, kCtrlShift));

    EXPECT_FALSE(hotKeys->Register(3, kCtrlShiftF5));
    // The lock-key forms taken before the refusal were given back.
    XClient third(server->Display());
    for (std::uint16_t lock : kLockForms)
        EXPECT_TRUE(third.GrabKey(XK_F5, kCtrlShift | lock)) << "lock form " << lock << " kept";
    for (std::uint16_t lock : kLockForms)
        third.UngrabKey(XK_F5, kCtrlShift | lock);

    // Other keys still register and fire; the other client keeps its key.
    ASSERT_TRUE(hotKeys->Register(4, kCtrlShiftF6));
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    EXPECT_TRUE(other.WaitForKeyPress(XK_F5));
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F6});
    ASSERT_TRUE(FiredCount(1));
    EXPECT_EQ(fired, (std::vector<int>{4}));

    // Once the other client lets go, the key can be had.
    other.UngrabKey(XK_F5, kCtrlShift);
    ASSERT_TRUE(hotKeys->Register(3, kCtrlShiftF5));
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    ASSERT_TRUE(FiredCount(2));
    EXPECT_EQ(fired, (std::vector<int>{4, 3}));
}

TEST_F(X11Desktop, KeyHeldOnlyWithNumLockByAnotherClientFails) {
    XClient other(server->Display());
    ASSERT_TRUE(other.GrabKey(XK_F5, kCtrlShift | XCB_MOD_MASK_2));
    EXPECT_FALSE(hotKeys->Register(3, kCtrlShiftF5));
    // The plain form taken first was given back.
    XClient third(server->Display());
    EXPECT_TRUE(third.GrabKey(XK_F5, kCtrlShift));
}

TEST_F(X11Desktop, ValuesThatCannotBeRegistered) {
    EXPECT_FALSE(hotKeys->Register(1, 0));
    EXPECT_FALSE(hotKeys->Register(1, 0x20007));  // no such key
    EXPECT_FALSE(hotKeys->Register(1, 0x20010));  // Shift is no hot key
    EXPECT_FALSE(hotKeys->Register(1, 0x100074)); // an unknown modifier bit
    ASSERT_TRUE(hotKeys->Register(1, kCtrlShiftF5));
    EXPECT_FALSE(hotKeys->Register(2, kCtrlShiftF5)) << "one key for two ids";
    // The refused id 2 took nothing away from id 1.
    typist->Chord({XK_Control_L, XK_Shift_L, XK_F5});
    ASSERT_TRUE(FiredCount(1));
    EXPECT_EQ(fired, (std::vector<int>{1}));
}

TEST_F(X11Desktop, IdleTimeIsReported) {
    CX11IdleTime idle(server->Display().constData());
    EXPECT_TRUE(idle.MillisecondsSinceInput().has_value());
}

TEST(X11WithoutDisplay, NothingRegistersAndNoIdleTime) {
    CX11HotKeys hotKeys("no-such-display");
    EXPECT_FALSE(hotKeys.Connected());
    EXPECT_FALSE(hotKeys.Register(3, kCtrlShiftF5));
    hotKeys.Unregister(3);
    hotKeys.ProcessEvents();

    CX11IdleTime idle("no-such-display");
    EXPECT_FALSE(idle.MillisecondsSinceInput().has_value());
}

} // namespace

TEST_F(X11Desktop, KeySinkTellsWhichKeysAreHeld) {
    CX11KeySink keys(server->Display().constData());
    ASSERT_TRUE(keys.Usable());
    struct Case {
        const char* name;
        std::uint32_t held; // 0: none
        bool w;
        bool modifier;
    };
    const Case cases[] = {
        {"nothing", 0, false, false},
        {"W", XK_w, true, false},
        {"another letter", XK_q, false, false},
        {"Shift", XK_Shift_L, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.held)
            typist->Hold(c.held, true);
        EXPECT_EQ(keys.LetterKeyHeld(U'w'), c.w);
        EXPECT_EQ(keys.LetterKeyHeld(U'W'), c.w);
        EXPECT_EQ(keys.ModifierHeld(), c.modifier);
        if (c.held)
            typist->Hold(c.held, false);
        EXPECT_FALSE(keys.LetterKeyHeld(U'w'));
    }
    EXPECT_FALSE(keys.LetterKeyHeld(U'1')); // not a letter
}
