/*
 * Loads and saves a bookmark document by path without any user interface, and reads a master
 * password from a file. Loading calls the document's own ReadFile with two local helpers: a
 * password provider that offers the given password once, and a prompter that declines every
 * question and records message ids. What those helpers recorded then picks a one-line error.
 * Saving first applies the requested protection form and master digest, then limits the
 * compression level before calling WriteFile.
 */
#include "store/DocumentFile.h"

#include "common/PasswordProvider.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "security/Blowfish.h"
#include "store/BookmarkDocument.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// Gives the password once; asked again means the password was wrong.
class COncePassword : public IPasswordProvider {
public:
    // Holds a pointer, not a copy, so the password must outlive the provider; nullptr means no
    // password was given.
    explicit COncePassword(const QString* password) : m_password(password) {}
    // Counts every request but answers only the first attempt, so a wrong password ends the
    // reader's retries instead of being offered again.
    std::optional<QString> AskPassword(Purpose, const QString&, int attempt) override {
        ++asked;
        if (!m_password || attempt > 1)
            return std::nullopt;
        return *m_password;
    }
    int asked = 0;

private:
    const QString* m_password;
};

// Answers nothing; remembers the messages shown.
class CSilentPrompter : public IPrompter {
public:
    // Records each message id and answers Ok only when Ok is the sole button offered; any real
    // choice gets Cancel.
    PromptAnswer Ask(int messageId, const QStringList&, PromptButtons buttons,
                     PromptIcon) override {
        shown.append(messageId);
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    }
    PromptAnswer AskText(const QString&, PromptButtons buttons, PromptIcon) override {
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    }
    QList<int> shown;
};

} // namespace

bool LoadBookmarkFile(const QString& path, const QString* password, CBookmarkDocument& doc,
                      QString& error) {
    COncePassword passwords(password);
    CSilentPrompter prompter;
    if (doc.ReadFile(path, &passwords, &prompter, error))
        return true;
    // The error comes from what the helpers recorded: first a particular prompter message, then a
    // password request with no error set, which means no usable password was given, otherwise an
    // unrecognised format. A message ReadFile set itself is kept for the last two cases.
    if (prompter.shown.contains(293))
        error = QStringLiteral("Incorrect master password.");
    else if (error.isEmpty() && passwords.asked > 0)
        error = QStringLiteral("The file is protected: its master password is needed.");
    else if (error.isEmpty())
        error = QStringLiteral("The file is not a bookmark file of a known version.");
    // Line breaks become spaces so the message stays on one line, as the header states.
    error.replace(u'\n', u' ');
    return false;
}

bool SaveBookmarkFile(const QString& path, const QString* password, CBookmarkDocument& doc,
                      QString& error, int compressLevel, ProtectionForm form) {
    // Protection form and digest change only when a password is given; without one the document
    // keeps its own protection.
    if (password) {
        if (form == ProtectionForm::Modern) {
            if (!doc.ProtectModern(*password)) {
                error = QStringLiteral("There is not enough memory to derive the file's key.");
                return false;
            }
        } else if (form == ProtectionForm::Original) {
            doc.ProtectOriginal();
        } else {
            doc.SetProtected(false);
        }
        doc.SetMasterDigest(CDigest::OfPassword(*password));
    }
    // Negative levels give 1 and larger ones are capped at 9: -1 gives 1, 5 stays 5, 12 gives 9.
    const int level = compressLevel < 0 ? 1 : std::min(compressLevel, 9);
    if (!doc.WriteFile(path, level, error)) {
        if (error.isEmpty())
            error = QStringLiteral("Failed to save document.");
        return false;
    }
    return true;
}

bool ReadPasswordFile(const QString& path, QString& password, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error =
            QStringLiteral("Cannot read the password file %1: %2").arg(path, file.errorString());
        return false;
    }
    // As ssh does for keys: a password others may read is no secret. A pipe (a shell's process
    // substitution) belongs to the user alone and is read as it is.
    struct stat st {};
    // A failed fstat skips the check. The 077 mask tests the group and other bits, and the message
    // prints the mode as four octal digits, e.g. 0644.
    if (fstat(file.handle(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
        error = QStringLiteral("The password file %1 can be read or changed by other users "
                               "(permissions %2): allow only its owner (chmod 600 %1).")
                    .arg(path)
                    .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    // Reads at most 1 << 20 bytes of the first line, then strips any run of trailing CR and LF:
    // "secret\r\n" gives "secret". An empty file gives an empty password and still returns true.
    QByteArray line = file.readLine(1 << 20);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    password = QString::fromUtf8(line);
    // Wipes the byte copy once the QString holds the password.
    SecureZero(line.data(), static_cast<std::size_t>(line.size()));
    return true;
}
