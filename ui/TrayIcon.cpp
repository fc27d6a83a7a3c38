/*
 * Wraps a QSystemTrayIcon whose visibility follows both the wish (Show and Remove) and the
 * availability callback, which a timer polls while the icon is wanted. Recheck emits ShownChanged
 * when the shown state changes, while Remove clears it without a signal.
 */
#include "ui/TrayIcon.h"

#include "common/StringTable.h"
#include "ui/base/UiIcons.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
constexpr int kAppName = 57344;
}

CTrayIcon::CTrayIcon(QMenu* menu, std::function<bool()> available, QObject* parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(this)), m_recheck(new QTimer(this)),
      m_available(std::move(available)) {
    QIcon icon = UiIcons::Icon(QStringLiteral("tessel-tray"));
    // Falls back to the plain program icon when no tray icon of its own exists.
    if (icon.isNull())
        icon = UiIcons::Icon(QStringLiteral("tessel"));
    m_icon->setIcon(icon);
    m_icon->setToolTip(StringTable::Text(kAppName));
    m_icon->setContextMenu(menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT OpenRequested();
            });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &CTrayIcon::OpenRequested);
    m_recheck->setInterval(kRecheckMs);
    connect(m_recheck, &QTimer::timeout, this, &CTrayIcon::Recheck);
}

CTrayIcon::~CTrayIcon() {
    Remove();
}

bool CTrayIcon::Show() {
    m_wanted = true;
    m_recheck->start();
    // The timer's first tick is kRecheckMs away, so the immediate check lets the return value
    // reflect the desktop now.
    Recheck();
    return m_shown;
}

void CTrayIcon::Remove() {
    m_recheck->stop();
    m_wanted = false;
    m_icon->hide();
    m_shown = false;
}

void CTrayIcon::Recheck() {
    // An empty availability function counts as no notification area.
    const bool shown = m_wanted && m_available && m_available();
    // Qt's icon is shown while a notification area is there; one that comes back after the
    // desktop restarted gets it again.
    if (shown && (!m_shown || !m_icon->isVisible()))
        m_icon->show();
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT ShownChanged(shown);
}

void CTrayIcon::ShowBalloon(const QString& title, const QString& text, int timeoutMs) {
    // Balloons are dropped while the icon is not shown.
    if (m_shown)
        m_icon->showMessage(title, text, m_icon->icon(), timeoutMs);
}
