// The texts a started program gets: its standard input and, beside it, descriptor 3 (as
// tesselbridge hands tesselbox a URL list and the pages' icons).

#include "platform/ProcessStart.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int WaitFor(int pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessStartStreams, StandardInputAndDescriptorThreeCarryTheirTexts) {
    QTemporaryDir dir;
    const std::string out = dir.filePath(QStringLiteral("out")).toStdString();
    const std::string script = "cat > '" + out + ".0'; cat <&3 > '" + out + ".3'";
    const std::string list(200 * 1024, 'u'); // longer than a pipe's buffer
    const std::string icons = "{\"icons\":[]}";
    for (const bool withInput : {true, false}) {
        SCOPED_TRACE(withInput);
        ProcessStart::StartStreams streams;
        streams.input = withInput ? &list : nullptr;
        streams.extraInput = &icons;
        streams.detachInputOutput = true;
        int pid = 0;
        std::string error;
        ASSERT_TRUE(ProcessStart::StartDetached("/bin/sh", {"-c", script}, streams, &pid, &error))
            << error;
        EXPECT_EQ(WaitFor(pid), 0);
        EXPECT_EQ(ReadAll(QString::fromStdString(out + ".0")).toStdString(),
                  withInput ? list : std::string());
        EXPECT_EQ(ReadAll(QString::fromStdString(out + ".3")).toStdString(), icons);
    }
}

} // namespace
