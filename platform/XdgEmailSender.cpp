/*
 * Sends a message by running xdg-email, or the given program, with the subject, body and optional
 * attachment as arguments. It waits up to ten seconds for the program to start and a minute for it
 * to finish.
 */
#include "platform/XdgEmailSender.h"

#include <QProcess>

QStringList CXdgEmailSender::Arguments(const CMessage& m) {
    QStringList args;
    args << QStringLiteral("--utf8") << QStringLiteral("--subject") << m.Subject
         << QStringLiteral("--body") << m.Body;
    if (!m.AttachmentPath.isEmpty())
        args << QStringLiteral("--attach") << m.AttachmentPath;
    return args;
}

bool CXdgEmailSender::Send(const CMessage& message, QString& error) {
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(Arguments(message));
    // Input comes from the null device, so the child never waits on input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000)) {
        error = QStringLiteral("Unable to load mail system support.");
        return false;
    }
    // xdg-email returns once the mail program has the message.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error = QStringLiteral("Send Mail failed to send message.");
        return false;
    }
    return true;
}
