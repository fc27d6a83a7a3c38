#include "ui/TrayIcon.h"

#include "common/StringTable.h"
#include "ui/UiIcons.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace {
constexpr int kAppName = 57344;
}

CQzTrayIcon::CQzTrayIcon(QMenu* menu, std::function<bool()> available, QObject* parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(this)), m_available(std::move(available)) {
    QIcon icon = UiIcons::Icon(QStringLiteral("tessel-tray"));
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
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &CQzTrayIcon::OpenRequested);
}

CQzTrayIcon::~CQzTrayIcon() {
    Remove();
}

bool CQzTrayIcon::Show() {
    if (!m_available || !m_available())
        return false;
    // A notification area that comes back after the desktop restarted gets the icon again
    // from Qt itself.
    m_icon->show();
    m_shown = true;
    return true;
}

void CQzTrayIcon::Remove() {
    if (m_shown)
        m_icon->hide();
    m_shown = false;
}

void CQzTrayIcon::ShowBalloon(const QString& title, const QString& text, int timeoutMs) {
    if (m_shown)
        m_icon->showMessage(title, text, m_icon->icon(), timeoutMs);
}
