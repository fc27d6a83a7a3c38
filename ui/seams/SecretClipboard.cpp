/*
 * Copies secrets to the clipboard with the history hint and starts a one-shot timer. When the
 * timer fires, or the object is destroyed while it runs, the clipboard is cleared only if its text
 * still matches the SHA-256 digest of the last copy.
 */
#include "ui/seams/SecretClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QMimeData>

namespace {
// Klipper and other clipboard histories skip data carrying this hint.
const QString kPasswordHint = QStringLiteral("x-kde-passwordManagerHint");
} // namespace

CSecretClipboard::CSecretClipboard(int delaySecs, QObject* parent)
    : QObject(parent), m_delayMs(delaySecs * 1000) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CSecretClipboard::ClearIfUnchanged);
}

CSecretClipboard::~CSecretClipboard() {
    // Leave no secret behind when the program ends.
    if (m_timer.isActive())
        ClearIfUnchanged();
}

QByteArray CSecretClipboard::Digest(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

void CSecretClipboard::Copy(const QString& text) {
    if (text.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(kPasswordHint, QByteArrayLiteral("secret"));
    QApplication::clipboard()->setMimeData(data);
    m_digest = Digest(text);
    // A new copy restarts the timer and replaces the digest, so only the latest secret is cleared;
    // a negative delay counts as zero.
    m_timer.start(std::max(0, m_delayMs));
}

void CSecretClipboard::ClearIfUnchanged() {
    m_timer.stop();
    if (m_digest.isEmpty())
        return;
    QClipboard* clipboard = QApplication::clipboard();
    // If something else was copied in the meantime, the digests differ and the clipboard is left
    // alone.
    if (Digest(clipboard->text()) == m_digest)
        clipboard->clear();
    m_digest.clear();
}

CSecretClipboard& CSecretClipboard::Instance() {
    static CSecretClipboard* instance = [] {
        auto* c = new CSecretClipboard;
        c->setParent(qApp); // goes with the application
        return c;
    }();
    return *instance;
}
