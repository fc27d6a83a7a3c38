#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

namespace desktoptest {

// How a desktop portal answers a call that starts a request: the reply names the request object
// (from the caller's name and the "handle_token" of the call's options), and after delayMs that
// object's Response signal carries the response code (0 granted, 1 refused by the user) and the
// results. For the stand-in portals of the tests.
inline void AnswerPortalRequest(QDBusConnection bus, const QDBusMessage& message,
                                const QVariantMap& options, uint response,
                                const QVariantMap& results, int delayMs) {
    QString sender = message.service();
    sender.remove(0, 1).replace(u'.', u'_');
    const QString request =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QTimer::singleShot(delayMs, [bus, request, response, results]() mutable {
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        bus.send(signal);
    });
}

} // namespace desktoptest
