// Small helpers the fuzz targets share: readers that only take a file name get the bytes through
// a file in memory or in a private temporary folder, and the interfaces a reader asks through
// are answered without a user.
#pragma once

#include "common/PasswordProvider.h"
#include "common/Prompter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace fuzzsupport {

// One file in memory, rewritten for every input; its name opens a fresh reading of it.
class CMemoryFile {
public:
    CMemoryFile() : m_fd(::memfd_create("tessel-fuzz", MFD_CLOEXEC)) {
        if (m_fd < 0)
            std::abort();
    }
    ~CMemoryFile() { ::close(m_fd); }
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    // Replaces the content; the name to open it by.
    QString Hold(const char* data, size_t size) {
        if (::ftruncate(m_fd, 0) != 0)
            std::abort();
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(done));
            if (n <= 0)
                std::abort();
            done += size_t(n);
        }
        return QStringLiteral("/proc/self/fd/%1").arg(m_fd);
    }

private:
    int m_fd;
};

// A private folder that lives as long as the process; in memory where the system has a folder
// there (the writers sync what they write, which a disk makes slow).
inline QDir ScratchFolder() {
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/tessel-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/tessel-fuzz-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    return QDir(dir.path());
}

// Writes the bytes as a file, replacing what was there; aborts when it cannot (the disk, not the
// reader, would be at fault).
inline void WriteFile(const QString& path, const char* data, size_t size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(data, qint64(size)) != qint64(size))
        std::abort();
}

// Answers every question with its first button and shows nothing.
class CSilentPrompter : public IPrompter {
public:
    using IPrompter::Ask;
    PromptAnswer Ask(int, const QStringList&, PromptButtons buttons, PromptIcon) override {
        return First(buttons);
    }
    PromptAnswer AskText(const QString&, PromptButtons buttons, PromptIcon) override {
        return First(buttons);
    }

private:
    static PromptAnswer First(PromptButtons buttons) {
        switch (buttons) {
        case PromptButtons::YesNo:
        case PromptButtons::YesNoCancel:
            return PromptAnswer::Yes;
        case PromptButtons::RetryCancel:
            return PromptAnswer::Cancel; // never retry: one input, one attempt
        default:
            return PromptAnswer::Ok;
        }
    }
};

// Gives one password on the first attempt and cancels every later one.
class COnePassword : public IPasswordProvider {
public:
    explicit COnePassword(QString password) : m_password(std::move(password)) {}
    std::optional<QString> AskPassword(Purpose, const QString&, int attempt) override {
        if (attempt > 1)
            return std::nullopt;
        return m_password;
    }

private:
    QString m_password;
};

} // namespace fuzzsupport
