#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QClipboard;

// Puts a secret (a password, a custom text) on the clipboard, marked so that clipboard
// managers that honour the hint do not keep it, and clears the clipboard again after a delay
// if it still holds that secret. Only a digest of the secret is kept for the comparison.
class CSecretClipboard final : public QObject {
    Q_OBJECT
public:
    // The delay in seconds; the setting "PwdClipboardClearSecs" gives it.
    static constexpr int kDefaultDelaySecs = 30;

    explicit CSecretClipboard(int delaySecs = kDefaultDelaySecs, QObject* parent = nullptr);
    ~CSecretClipboard() override;

    void SetDelayMs(int ms) { m_delayMs = ms; }
    int DelayMs() const { return m_delayMs; }

    // Copies text; an empty text copies nothing.
    void Copy(const QString& text);
    // True while a copied secret waits to be cleared.
    bool Pending() const { return m_timer.isActive(); }
    // Clears the clipboard now if it still holds the copied secret.
    void ClearIfUnchanged();

    // The process-wide instance (password list, property sheet); its delay follows the setting.
    static CSecretClipboard& Instance();

private:
    static QByteArray Digest(const QString& text);

    int m_delayMs;
    QTimer m_timer;
    QByteArray m_digest;
};
