#pragma once

#include "common/KeyboardInput.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <functional>

// The RemoteDesktop portal's keys from a helper process of their own (tesselkeys).
//
// The desktop portal tells programs apart by their process: it opens /proc/PID/root of the
// caller, which it cannot for a process that is not dumpable, and refuses the call ("Portal
// operation not allowed"). tesselbox is not dumpable for its whole run (it holds the master key
// and passwords), so a helper that holds nothing but the keys it is given talks to the portal.
// The typed keys pass through it as they pass through the portal and the compositor anyway.
//
// The helper reads one line per request on its standard input and answers each with one line,
// "1" (done) or "0" (not: no session, or no keysym for the character); a line "token TEXT" before
// an answer hands over a new restore token. Requests: "token TEXT" (first, the kept token, TEXT
// may be empty), "char N" (a character by its code point), "vk V E U" (a key: virtual key,
// extended 0/1, up 0/1), "end" (the end of a text).
namespace PortalKeysProcess {

// The helper's side: serves requests from input until it ends, through the portal on the bus;
// answers and tokens go to output. The exit code of the helper.
int Serve(const QDBusConnection& session, std::FILE* input, std::FILE* output);

} // namespace PortalKeysProcess

// tesselbox's side: the key sink that forwards to the helper, started at the first key and again
// after it ended.
class CPortalKeysClient final : public IKeySink {
public:
    using TokenSaver = std::function<void(const QString& token)>;

    // program: the helper's path; token: the kept restore token; save: keeps a new one.
    CPortalKeysClient(QString program, QString token, TokenSaver save);
    ~CPortalKeysClient() override;
    CPortalKeysClient(const CPortalKeysClient&) = delete;
    CPortalKeysClient& operator=(const CPortalKeysClient&) = delete;

    bool ModifierHeld() override { return false; }
    void SendKey(quint16 virtualKey, bool extended, bool up) override;
    bool TypeChar(char32_t character) override;
    void Pause(int milliseconds) override;
    void EndTyping() override;
    QString Way() const override;

    // How long an answer may take (the desktop may ask the user first).
    static constexpr int kAnswerWaitMs = 130000;

private:
    bool EnsureHelper();
    // Sends one request; true when the helper answered "1".
    bool Ask(const QByteArray& request);

    QString m_program;
    QString m_token;
    TokenSaver m_save;
    QProcess m_helper;
};
