#include "app/AppCommandLineInfo.h"

namespace {

const char16_t* const kSwitches[] = {u"addbookmark", u"addclipboard", u"addurls", u"exit",
                                     u"newinstance", u"open",         u"show"};

} // namespace

bool CAppCommandLineInfo::IsKnownSwitch(const QString& name) {
    for (const char16_t* s : kSwitches)
        if (name.compare(QString::fromUtf16(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void CAppCommandLineInfo::ParseCommandLine(const QStringList& arguments) {
    m_nArguments = static_cast<int>(arguments.size());
    for (const QString& argument : arguments) {
        const bool isFlag = argument.startsWith(u'-') ||
                            (argument.startsWith(u'/') && IsKnownSwitch(argument.mid(1)));
        ParseParam(isFlag ? argument.mid(1) : argument, isFlag);
    }
}

void CAppCommandLineInfo::ParseParam(const QString& param, bool isFlag) {
    if (isFlag) {
        const QString name = param.toLower();
        if (name == u"addbookmark") {
            m_bAddBookmark = true;
        } else if (name == u"addclipboard") {
            m_bAddClipboard = true;
        } else if (name == u"addurls") {
            m_bAddUrls = true;
            m_bUrlListPending = true;
        } else if (name == u"exit") {
            m_bExit = true;
        } else if (name == u"newinstance") {
            m_bNewInstance = true;
        } else if (name == u"open") {
            m_bOpen = true;
        } else if (name == u"show") {
            m_bShow = true;
        }
        return;
    }
    if (m_bUrlListPending) {
        m_strUrlList = param;
        m_bUrlListPending = false;
        return;
    }
    if (m_strFileName.isEmpty() && m_nShellCommand == ShellCommand::FileNew) {
        m_strFileName = param;
        m_nShellCommand = ShellCommand::FileOpen;
    }
}
