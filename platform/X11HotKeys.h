#pragma once

#include "platform/DesktopServices.h"
#include "platform/X11Connection.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

// System-wide hot keys as passive key grabs on the root window of an X display. The grabs are
// made on a connection of their own, watched from the Qt event loop of the thread that creates
// the object, so hot keys work whatever Qt platform plugin draws the windows (also offscreen).
//
// Each key is grabbed as stored and also with Num Lock, Caps Lock and both, so that the lock
// keys do not get in the way. A key that another client holds in any of these forms fails to
// register, and the forms already taken are given back.
class CX11HotKeys final : public IHotKeys {
public:
    // Connects to the display named by $DISPLAY (or the given name).
    explicit CX11HotKeys(const char* displayName = nullptr);
    ~CX11HotKeys() override;
    CX11HotKeys(const CX11HotKeys&) = delete;
    CX11HotKeys& operator=(const CX11HotKeys&) = delete;

    bool Connected() const { return m_x.Connected(); }

    // Registering an id that is registered already gives up its old key first, also when the
    // new one fails. A key that another id of this object holds is refused, as it would be when
    // another program held it. A key that cannot be had now (the keyboard mapping lacks it, or
    // another client holds it) answers false but stays wanted: it is grabbed when the mapping
    // changes.
    bool Register(int id, int value) override;
    QString Way() const override;
    void Unregister(int id) override;

    // Reads the events waiting on the connection and fires the hot keys pressed. The event loop
    // calls it when the connection has data; it is public for a caller without an event loop.
    void ProcessEvents();

private:
    struct KeyGrab {
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };
    struct Entry {
        int value = 0;
        std::vector<std::uint8_t> keycodes;
        std::uint16_t modifiers = 0; // X modifier mask, lock keys excluded
        std::vector<KeyGrab> grabs;
    };

    std::uint16_t ModifierMaskOf(std::uint32_t keysym, std::uint16_t fallback);
    void ReadModifierMasks();
    std::uint16_t XModifiers(int modifiers) const;
    bool GrabKeys(int value, Entry& entry);
    void Ungrab(const std::vector<KeyGrab>& grabs);
    void OnKeyPress(std::uint8_t keycode, std::uint16_t state);
    void OnMappingChanged();
    void DrainLater();

    CX11Connection m_x; // first: closed after everything that uses it
    xcb_key_symbols_t* m_symbols = nullptr;
    std::uint16_t m_altMask = 0;
    std::uint16_t m_winMask = 0;
    std::uint16_t m_numLockMask = 0;
    std::map<int, Entry> m_entries;
    QObject m_context; // owns the connections to the event loop
    std::unique_ptr<QSocketNotifier> m_notifier;
};
