/*
 * Tests the X11 connection wrapper against a private Xvfb server. A live connection gives the
 * default screen's root, whose geometry matches the server's 320 by 240 screen. Once the server is
 * destroyed, a request fails and the wrapper reports itself broken while still connected. An
 * unknown display name, or a screen the server lacks, gives no connection, a null handle and root
 * 0.
 */
#include "DesktopTestSupport.h"

#include "platform/X11Connection.h"

#include <gtest/gtest.h>

#include <memory>

using namespace desktoptest;

namespace {

TEST(X11Connection, GivesTheRootOfTheDefaultScreenAndNoticesTheServerGoing) {
    if (!XvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    auto server = std::make_unique<Xvfb>();
    ASSERT_FALSE(server->Display().isEmpty()) << "Xvfb could not be started";
    CX11Connection x(server->Display().constData());
    ASSERT_TRUE(x.Connected());
    EXPECT_FALSE(x.Broken());

    // A round trip to the server: a null reply would mean Root names no window there.
    XcbReply<xcb_get_geometry_reply_t> root(
        xcb_get_geometry_reply(x.Get(), xcb_get_geometry(x.Get(), x.Root()), nullptr));
    ASSERT_TRUE(root) << "the root is no window of the server";
    EXPECT_EQ(root->root, x.Root());
    EXPECT_EQ(root->width, 320);
    EXPECT_EQ(root->height, 240);

    // Destroying the Xvfb object stops the server, so the next request gets no reply and Broken
    // turns true afterwards.
    server.reset();
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(x.Get(), xcb_get_input_focus(x.Get()), nullptr));
    EXPECT_FALSE(focus);
    EXPECT_TRUE(x.Broken());
    EXPECT_TRUE(x.Connected()) << "the connection stays until it is destroyed";
}

TEST(X11Connection, NoConnectionWithoutServerOrScreen) {
    if (!XvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    ASSERT_FALSE(server.Display().isEmpty()) << "Xvfb could not be started";
    // The server has screen 0 only.
    for (const QByteArray& name : {QByteArray("no-such-display"), server.Display() + ".1"}) {
        // Screen 1 is tried on a display that does exist, so the failure comes from the missing
        // screen rather than the missing server.
        CX11Connection x(name.constData());
        EXPECT_FALSE(x.Connected()) << name.constData();
        EXPECT_TRUE(x.Broken()) << name.constData();
        EXPECT_EQ(x.Get(), nullptr) << name.constData();
        EXPECT_EQ(x.Root(), 0u) << name.constData();
    }
}

} // namespace
