#pragma once

#include <QObject>

#include <functional>

class QMenu;
class QSystemTrayIcon;

// The notification-area icon: the program's icon with the tip "Tessel", a left click opens the
// window, a right click shows the tray menu. When the desktop has no notification area the icon
// cannot be shown and the window behaves as without it.
class CQzTrayIcon final : public QObject {
    Q_OBJECT
public:
    // available tells whether the desktop has a notification area now.
    CQzTrayIcon(QMenu* menu, std::function<bool()> available, QObject* parent);
    ~CQzTrayIcon() override;

    // False when there is no notification area.
    bool Show();
    void Remove();
    bool IsShown() const { return m_shown; }
    void ShowBalloon(const QString& title, const QString& text, int timeoutMs);

Q_SIGNALS:
    // A left click on the icon, or a click on its balloon.
    void OpenRequested();

private:
    QSystemTrayIcon* m_icon;
    std::function<bool()> m_available;
    bool m_shown = false;
};
