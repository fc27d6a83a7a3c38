#pragma once

#include "common/MailSender.h"

#include <QStringList>

// "xdg-email --subject S --body B --attach FILE", started with an argument vector (no shell).
class CXdgEmailSender : public IMailSender {
public:
    explicit CXdgEmailSender(QString program = QStringLiteral("xdg-email"))
        : m_program(std::move(program)) {}
    bool Send(const CMessage& message, QString& error) override;
    static QStringList Arguments(const CMessage& message);

private:
    QString m_program;
};
