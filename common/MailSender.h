#pragma once

#include <QString>

// Sends one message with one attachment through the desktop's mail program.
class IMailSender {
public:
    struct CMessage {
        QString Subject;
        QString Body;
        QString AttachmentPath;
        QString AttachmentName; // the name the attachment is meant to show
    };
    virtual ~IMailSender() = default;
    // False with the reason in error when the mail program cannot be started.
    virtual bool Send(const CMessage& message, QString& error) = 0;
};
