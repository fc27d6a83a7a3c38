// The mail sender starts the desktop's mail program with an argument vector.
#include "platform/XdgEmailSender.h"

#include <gtest/gtest.h>

// A subject that starts with "-" and holds shell characters must stay one argument after
// --subject. An attachment path with a space must also stay one argument.
TEST(XdgEmailTest, ArgumentVectorAndMissingProgram) {
    IMailSender::CMessage m{QStringLiteral("-s; rm -rf ~"), QStringLiteral("b"),
                            QStringLiteral("/tmp/a b.tsb"), QStringLiteral("a")};
    EXPECT_EQ(CXdgEmailSender::Arguments(m),
              QStringList({"--utf8", "--subject", "-s; rm -rf ~", "--body", "b", "--attach",
                           "/tmp/a b.tsb"}));
    // When the mail program does not exist, Send fails with the fixed message.
    CXdgEmailSender missing(QStringLiteral("/nonexistent/xdg-email"));
    QString error;
    EXPECT_FALSE(missing.Send(m, error));
    EXPECT_EQ(error, QStringLiteral("Unable to load mail system support."));
}
