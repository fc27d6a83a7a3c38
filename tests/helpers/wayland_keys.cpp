// wayland_keys: types a text with the keystroke script ("{TAB}", "{CTRL}a") into the window that
// has the keyboard focus on the Wayland compositor named by WAYLAND_DISPLAY, through the virtual
// keyboard. For the program tests, which drive a real window under a headless compositor.
//
//   wayland_keys TEXT...
//
// Each argument is typed in turn, with a pause of 300 ms after it. Exit code 0, or 1 when the
// compositor offers no virtual keyboard.

#include "common/KeyboardInput.h"
#include "platform/WaylandKeySink.h"

#include <QString>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    CWaylandKeySink sink;
    if (!sink.Usable()) {
        std::fprintf(stderr, "wayland_keys: no virtual keyboard\n");
        return 1;
    }
    CKeyboardInput input(sink);
    for (int i = 1; i < argc; ++i) {
        input.TypeText(QString::fromLocal8Bit(argv[i]), true);
        sink.EndTyping();
        QThread::msleep(300);
    }
    return 0;
}
