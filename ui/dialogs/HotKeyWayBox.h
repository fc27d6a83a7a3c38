#pragma once

#include <QGroupBox>

// The Hotkey page's account of how the hot keys reach the program, and for each hot key action
// the command that runs it in the running program ("tesselbox /hotkey type-password"), ready to
// copy into the desktop's own keyboard shortcut settings (GNOME Settings, KDE System Settings,
// sway's bindsym).
class CHotKeyWayBox : public QGroupBox {
    Q_OBJECT
public:
    // way: IHotKeys::Way(), empty when unknown; program: the program's path; typingWay:
    // IKeySink::Way(), how the typed keys reach the windows (empty: the line is left out).
    CHotKeyWayBox(const QString& way, const QString& program, const QString& typingWay = {},
                  QWidget* parent = nullptr);
};
