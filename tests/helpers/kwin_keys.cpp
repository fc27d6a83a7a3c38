// kwin_keys: presses keys on KWin through its fake input protocol (org_kde_kwin_fake_input,
// which KWin offers only to programs whose desktop entry asks for it in
// X-KDE-Wayland-Interfaces). For the program tests under a headless KWin, which has no keyboard
// of its own: they answer the desktop portal's question and drive windows with it.
//
//   kwin_keys KEY...
//
// A KEY is a key name (enter, tab, space, left, right, up, down, escape, a to z) or several
// joined by "+" ("ctrl+a", "alt+s"), pressed in order and released in reverse. A pause of
// 300 ms follows each. Exit code 0, or 1 when KWin offers no fake input to this program.

#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

org_kde_kwin_fake_input* g_input = nullptr;

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    if (!g_input && version >= 4 &&
        std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        g_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

int CodeOf(const std::string& name) {
    static const struct {
        const char* name;
        int code;
    } kKeys[] = {{"enter", KEY_ENTER},     {"tab", KEY_TAB},     {"space", KEY_SPACE},
                 {"left", KEY_LEFT},       {"right", KEY_RIGHT}, {"up", KEY_UP},
                 {"down", KEY_DOWN},       {"escape", KEY_ESC},  {"ctrl", KEY_LEFTCTRL},
                 {"shift", KEY_LEFTSHIFT}, {"alt", KEY_LEFTALT}};
    for (const auto& k : kKeys)
        if (name == k.name)
            return k.code;
    static const int kLetters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                   KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                   KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return kLetters[name[0] - 'a'];
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_keys: no Wayland display\n");
        return 1;
    }
    static const wl_registry_listener listener = {&OnGlobal, &OnGlobalRemove};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    if (!g_input) {
        std::fprintf(stderr, "kwin_keys: the compositor offers no fake input to this program\n");
        wl_display_disconnect(display);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(g_input, "Tessel tests", "drives the test's windows");
    for (int i = 1; i < argc; ++i) {
        std::vector<int> codes;
        std::string all = argv[i];
        std::size_t start = 0;
        while (start <= all.size()) {
            const std::size_t plus = all.find('+', start);
            const std::string name =
                all.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            const int code = CodeOf(name);
            if (code < 0) {
                std::fprintf(stderr, "kwin_keys: unknown key %s\n", name.c_str());
                return 2;
            }
            codes.push_back(code);
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
        for (const int code : codes)
            org_kde_kwin_fake_input_keyboard_key(g_input, std::uint32_t(code),
                                                 WL_KEYBOARD_KEY_STATE_PRESSED);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            org_kde_kwin_fake_input_keyboard_key(g_input, std::uint32_t(*it),
                                                 WL_KEYBOARD_KEY_STATE_RELEASED);
        wl_display_roundtrip(display);
        usleep(300000);
    }
    org_kde_kwin_fake_input_destroy(g_input);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
