#pragma once

#include <QObject>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QTimer;

// The notification-area icon: the program's icon with the tip "Tessel", a left click opens the
// window, a right click shows the tray menu. It counts as shown only while the desktop really has
// a notification area to show it in (a StatusNotifier host or an X11 system tray); without one
// the window behaves as without it. The notification area may come and go while the program
// runs: it is looked at again every few seconds, and ShownChanged tells the window.
class CTrayIcon final : public QObject {
    Q_OBJECT
public:
    static constexpr int kRecheckMs = 2000;

    // available tells whether the desktop has a notification area now.
    CTrayIcon(QMenu* menu, std::function<bool()> available, QObject* parent);
    ~CTrayIcon() override;

    // The TrayIcon setting turned on: the icon is wanted, and shows whenever a notification
    // area is there. False when there is none now.
    bool Show();
    void Remove();
    bool IsWanted() const { return m_wanted; }
    // Wanted, and a notification area shows it.
    bool IsShown() const { return m_shown; }
    void ShowBalloon(const QString& title, const QString& text, int timeoutMs);
    // Looks at the notification area again; ShownChanged when IsShown changed.
    void Recheck();

Q_SIGNALS:
    // A left click on the icon, or a click on its balloon.
    void OpenRequested();
    // The icon appeared in a notification area, or left it (the area went away).
    void ShownChanged(bool shown);

private:
    QSystemTrayIcon* m_icon;
    QTimer* m_recheck;
    std::function<bool()> m_available;
    bool m_wanted = false;
    bool m_shown = false;
};
