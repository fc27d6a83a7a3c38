/*
 * Turns the arguments after the program name into the public fields that the start code reads.
 * ParseCommandLine decides for each argument whether it is a switch and hands it to ParseParam,
 * which sets the matching flag. After "addurls" or "hotkey", a pending flag makes the next
 * argument that switch's value, whatever it starts with. The first remaining plain argument names
 * the file to open. ReadUrlListInput is separate: the caller uses it to read the list from a
 * descriptor when m_bUrlListFromInput is set.
 */
#include "app/AppCommandLineInfo.h"

#include "app/HotKeyActions.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// These are the names accepted after "/". "h" is not among them, so "-h" asks for help while "/h"
// is read as a file name.
const char16_t* const kSwitches[] = {
    u"addbookmark", u"addclipboard", u"addurls", u"addurlsinput", u"exit",           u"help",
    u"hotkey",      u"newinstance",  u"open",    u"show",         u"siteiconsinput", u"version"};

} // namespace

bool CAppCommandLineInfo::IsKnownSwitch(const QString& name) {
    for (const char16_t* s : kSwitches)
        if (name.compare(QString::fromUtf16(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void CAppCommandLineInfo::ParseCommandLine(const QStringList& arguments) {
    // Recorded for IsEmpty: zero means the program was started with its name only.
    m_nArguments = static_cast<int>(arguments.size());
    for (const QString& argument : arguments) {
        // The argument after "addurls" is its list, whatever it starts with: a URL may start
        // with "-" or "/".
        if (m_bUrlListPending || m_bHotKeyPending) {
            ParseParam(argument, false);
            continue;
        }
        // For example, "/ADDURLS" is a switch, "/home/me/x.tsb" is a plain argument because
        // "home/me/x.tsb" is no switch name, and "-x" is a switch that ParseParam then ignores.
        const bool isFlag = argument.startsWith(u'-') ||
                            (argument.startsWith(u'/') && IsKnownSwitch(argument.mid(1)));
        ParseParam(isFlag ? argument.mid(1) : argument, isFlag);
    }
}

void CAppCommandLineInfo::ParseParam(const QString& param, bool isFlag) {
    if (isFlag) {
        // Lowered once so that every comparison below ignores letter case.
        QString name = param.toLower();
        // The long form of the GNU programs: "--help" is "-help".
        if (name.startsWith(u'-'))
            name.remove(0, 1);
        // A name that matches none of the branches sets nothing and is dropped.
        if (name == u"addbookmark") {
            m_bAddBookmark = true;
        } else if (name == u"addclipboard") {
            m_bAddClipboard = true;
        } else if (name == u"addurls") {
            m_bAddUrls = true;
            // The next argument becomes the list, even if it starts with "-" or "/".
            m_bUrlListPending = true;
        } else if (name == u"addurlsinput") {
            m_bAddUrls = true;
            // No pending value is set here: the list comes later from standard input, through
            // ReadUrlListInput.
            m_bUrlListFromInput = true;
        } else if (name == u"hotkey") {
            m_bHotKey = true;
            m_bHotKeyPending = true;
        } else if (name == u"exit") {
            m_bExit = true;
        } else if (name == u"newinstance") {
            m_bNewInstance = true;
        } else if (name == u"open") {
            m_bOpen = true;
        } else if (name == u"show") {
            m_bShow = true;
        } else if (name == u"siteiconsinput") {
            m_bSiteIconsFromInput = true;
        } else if (name == u"help" || name == u"h") {
            m_bHelp = true;
        } else if (name == u"version") {
            m_bVersion = true;
        }
        return;
    }
    if (m_bHotKeyPending) {
        m_strHotKeyAction = param;
        // The name is kept as given even when IdOf returns 0 for an unknown action.
        m_nHotKey = HotKeyActions::IdOf(param);
        m_bHotKeyPending = false;
        return;
    }
    if (m_bUrlListPending) {
        m_strUrlList = param;
        m_bUrlListPending = false;
        return;
    }
    // Only the first plain argument names the file; for "a.tsb b.tsb" it opens "a.tsb" and ignores
    // "b.tsb".
    if (m_strFileName.isEmpty() && m_nShellCommand == ShellCommand::FileNew) {
        m_strFileName = param;
        m_nShellCommand = ShellCommand::FileOpen;
    }
}

// Reads in 64 KiB chunks until end of input. A read interrupted by a signal (EINTR) is retried;
// any other error ends the loop and keeps what was read so far.
QString CAppCommandLineInfo::ReadUrlListInput(int fd) {
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // The check comes before the append, so the buffer never exceeds the limit; input of
        // exactly kMaxUrlListInput bytes is still accepted.
        if (bytes.size() + n > kMaxUrlListInput) {
            std::fputs("tesselbox: the URL list on standard input is too long; nothing added\n",
                       stderr);
            return {};
        }
        bytes.append(chunk, n);
    }
    return QString::fromUtf8(bytes);
}
