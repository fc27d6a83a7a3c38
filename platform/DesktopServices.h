#pragma once

#include <QString>

#include <functional>
#include <optional>

// The desktop services the main window uses, each behind a small interface so that the window
// is tested with fakes (platform/DesktopFakes.h) and runs on X11 with the real forms.

// System-wide hot keys. Values keep the stored encoding: modifier bits (Alt 1, Ctrl 2, Shift 4,
// Win 8) in the high 16 bits and a Windows virtual-key code in the low 16 bits.
class IHotKeys {
public:
    using Handler = std::function<void(int id)>;
    virtual ~IHotKeys() = default;
    // False when the key cannot be had: value 0, an unknown key, a key another client holds,
    // no X display. A failed registration leaves nothing behind.
    virtual bool Register(int id, int value) = 0;
    virtual void Unregister(int id) = 0;
    // How the keys reach the program, for the Options dialog and the log ("X11 key grabs").
    virtual QString Way() const { return {}; }
    // Called on the user-interface thread when a registered key is pressed.
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

protected:
    void Fire(int id) const {
        if (m_handler)
            m_handler(id);
    }

private:
    Handler m_handler;
};

// The time since the user last pressed a key or moved the mouse.
class IIdleTime {
public:
    virtual ~IIdleTime() = default;
    // Nothing when the desktop cannot tell (then exit-on-idle never fires).
    virtual std::optional<quint32> MillisecondsSinceInput() = 0;
};

// Entries that start a program with the desktop session (XDG autostart files).
class IAutostart {
public:
    virtual ~IAutostart() = default;
    // Writes (or overwrites) the entry "<name>.desktop" that runs the program without arguments.
    virtual bool Set(const QString& name, const QString& program) = 0;
    virtual bool Remove(const QString& name) = 0;
    virtual bool Exists(const QString& name) const = 0;
};

// The browser monitor program (tesselwatch).
class IBrowserMonitorControl {
public:
    virtual ~IBrowserMonitorControl() = default;
    // The monitor program's full path, empty when it cannot be found.
    virtual QString FindProgram() const = 0;
    // Starts it detached; false when the start failed.
    virtual bool Start(const QString& program) = 0;
    // Asks a running monitor to close; false when none runs.
    virtual bool Close() = 0;
};
