#pragma once

// Helpers of the desktop service tests: a Qt application for the event loop, a private X
// server, and a second X client that types with XTest and grabs keys of its own.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <poll.h>
#include <vector>

namespace desktoptest {

inline void EnsureApp() {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Serves the event loop until the condition holds; the limit only ends a stuck test.
template <typename F> bool ServeUntil(F condition, int limitMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

inline bool XvfbInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

// A private X server for one test. The server picks a free display itself and reports its
// number, so tests running side by side never share one.
class Xvfb {
public:
    Xvfb() {
        m_process.start(QStringLiteral("Xvfb"),
                        {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < 20000 &&
               m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(500);
            number += m_process.readAllStandardOutput();
        }
        if (number.contains('\n'))
            m_display = ':' + number.trimmed();
    }
    ~Xvfb() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", empty when the server did not come up.
    const QByteArray& Display() const { return m_display; }

private:
    QProcess m_process;
    QByteArray m_display;
};

// Another client of the display.
class XClient {
public:
    explicit XClient(const QByteArray& display) {
        m_connection = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~XClient() {
        if (m_symbols)
            xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Connected() const { return m_symbols != nullptr; }

    std::uint8_t Keycode(std::uint32_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const std::uint8_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }

    // Presses the keys in order and releases them in reverse, as a user would.
    void Chord(std::initializer_list<std::uint32_t> keysyms) {
        std::vector<std::uint8_t> codes;
        for (std::uint32_t k : keysyms)
            codes.push_back(Keycode(k));
        for (std::uint8_t c : codes)
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, c, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, m_root, 0, 0,
                                0);
        Sync();
    }

    // Presses (down) or releases one key, leaving it so.
    void Hold(std::uint32_t keysym, bool down) {
        xcb_test_fake_input(m_connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, Keycode(keysym),
                            XCB_CURRENT_TIME, m_root, 0, 0, 0);
        Sync();
    }

    // Presses and releases keys given by keycode (for keycodes this client's table predates).
    void ChordCodes(std::initializer_list<std::uint8_t> codes) {
        for (std::uint8_t c : codes)
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, c, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        for (auto it = std::rbegin(codes); it != std::rend(codes); ++it)
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, m_root, 0, 0,
                                0);
        Sync();
    }

    // A keycode without any keysym in the server's keyboard mapping (0 when there is none).
    std::uint8_t SpareKeycode() {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const std::uint8_t first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr);
        std::uint8_t spare = 0;
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            const int per = map->keysyms_per_keycode;
            for (int i = count - 1; i >= 0 && spare == 0; --i) {
                bool empty = true;
                for (int j = 0; j < per; ++j)
                    empty = empty && syms[i * per + j] == XCB_NO_SYMBOL;
                if (empty)
                    spare = static_cast<std::uint8_t>(first + i);
            }
        }
        std::free(map);
        return spare;
    }

    // Gives the keycode this keysym (a change of the keyboard mapping every client hears of).
    void MapKeysym(std::uint8_t keycode, std::uint32_t keysym) {
        const xcb_keysym_t syms[] = {keysym};
        xcb_change_keyboard_mapping(m_connection, 1, keycode, 1, syms);
        Sync();
    }

    // The modifier and lock state of the keyboard now.
    std::uint16_t ModifierState() {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
        const std::uint16_t mask = reply ? reply->mask : 0;
        std::free(reply);
        return mask;
    }

    // True when the server accepted the grab (false: another client holds it).
    bool GrabKey(std::uint32_t keysym, std::uint16_t modifiers) {
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, Keycode(keysym),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void UngrabKey(std::uint32_t keysym, std::uint16_t modifiers) {
        xcb_ungrab_key(m_connection, Keycode(keysym), m_root, modifiers);
        Sync();
    }

    // Waits for a key press on this connection (the limit only ends a stuck test).
    bool WaitForKeyPress(std::uint32_t keysym) {
        const std::uint8_t code = Keycode(keysym);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const bool match = (event->response_type & 0x7F) == XCB_KEY_PRESS &&
                                   reinterpret_cast<xcb_key_press_event_t*>(event)->detail == code;
                std::free(event);
                if (match)
                    return true;
            }
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&fd, 1, 100);
        }
        return false;
    }

private:
    void Sync() {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
};

} // namespace desktoptest
