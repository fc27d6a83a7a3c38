/*
 * A starting process uses this code to decide, from its command line, whether to become the
 * running instance or to hand its work to one already running through IRunningInstances. Hand-over
 * records carry the marker, a command id and a text as little-endian UTF-16 with a closing NUL;
 * Make builds them and Text reads them back. On the receiving side, ReceiveHandOver and
 * ReceiveFileHandOver check the marker and answer 1 or 0. Each failure the user should hear about
 * is appended to m_failures, which is what ExitCode reports. The waits come from the modal,
 * handled and poll times that SetWaits can shorten.
 */
#include "app/InstanceCheck.h"

#include "app/HotKeyActions.h"
#include "common/CommandIds.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <set>

// The marker text is rebuilt from the same constant on each call, so the sender and the receiver
// compare identical text.
QString HandOverMarker() {
    return QString::fromUtf16(kHandOverMarker);
}

namespace HandOverRecord {

// Each UTF-16 unit is written low byte first, and two zero bytes end the data; for example "ab"
// gives 61 00 62 00 00 00, six bytes, which is (2 + 1) * 2 as reserved below.
CCopyDataRecord Make(int dwData, const QString& text) {
    CCopyDataRecord record;
    record.marker = HandOverMarker();
    record.dwData = static_cast<quint32>(dwData);
    record.data.reserve((text.size() + 1) * 2);
    for (const QChar c : text) {
        record.data.append(static_cast<char>(c.unicode() & 0xFF));
        record.data.append(static_cast<char>(c.unicode() >> 8));
    }
    record.data.append('\0');
    record.data.append('\0');
    return record;
}

// Byte pairs are joined little-endian and reading stops at the first zero unit, so data without a
// terminator is read to its end; empty or odd-sized data returns false with text left empty.
bool Text(const CCopyDataRecord& record, QString& text) {
    text.clear();
    if (record.data.isEmpty() || record.data.size() % 2 != 0)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.data.constData());
    for (qsizetype i = 0; i < record.data.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return true;
}

} // namespace HandOverRecord

// The checks run in order: exit switch, hot key name that did not resolve (id 0), new-instance
// switch, no instance found; only the last two return true, and every other path calls notBecoming
// before talking to an instance.
bool CInstanceCheck::Run(const CAppCommandLineInfo& info,
                         const std::function<void()>& notBecoming) {
    if (info.m_bExit) {
        if (notBecoming)
            notBecoming();
        CloseAll();
        return false;
    }
    if (info.m_bHotKey && info.m_nHotKey == 0) {
        if (notBecoming)
            notBecoming();
        m_failures << QStringLiteral("There is no hot key action \"%1\"; the actions are %2.")
                          .arg(info.m_strHotKeyAction, HotKeyActions::Names().join(u", "));
        return false;
    }
    if (info.m_bNewInstance)
        return true;
    const std::vector<InstanceId> found = m_instances.FindAll();
    if (found.empty())
        return true;
    if (notBecoming)
        notBecoming();
    // Only the first instance FindAll lists is addressed; any others are left alone.
    const InstanceId& target = found.front();

    // A hot key action stands alone and leaves the window with the keyboard focus as it is: the
    // typing actions type into it.
    if (info.m_bHotKey) {
        // Whether or not the instance took the action, this start ends here; a refusal only adds a
        // failure line.
        if (!m_instances.PostHotKey(target, info.m_nHotKey))
            m_failures << QStringLiteral("Tessel did not take the hot key action \"%1\".")
                              .arg(HotKeyActions::NameOf(info.m_nHotKey));
        return false;
    }

    // An instance is restored only for a bare start or the show switch; for example the
    // add-clipboard switch alone leaves a minimized instance minimized but still brings it
    // forward.
    if (m_instances.IsMinimized(target) && (info.IsEmpty() || info.m_bShow))
        m_instances.Restore(target);
    m_instances.BringToForeground(target);

    // A modal dialog of the instance drops the command; a file to open waits a while for the
    // dialog to close, then gives up and says so.
    const bool opens = info.m_bOpen && !info.m_strFileName.isEmpty();
    // Short-circuit order matters: without a file to open, a disabled instance drops the command
    // at once with no failure recorded; with a file, WaitUntilEnabled runs and only its timeout
    // leads to the popup and a failure line.
    if (!m_instances.IsEnabled(target) && (!opens || !WaitUntilEnabled(target))) {
        m_instances.BringPopupToForeground(target);
        if (opens)
            m_failures << QStringLiteral("Tessel is showing a dialog; %1 was not opened.")
                              .arg(info.m_strFileName);
        return false;
    }
    // The file first, so that what the other switches add goes into it.
    if (opens)
        HandOverFile(target, info.m_strFileName);
    if (info.m_bAddBookmark)
        m_instances.PostCommand(target, Cmd::AddFromBrowser);
    if (info.m_bAddClipboard)
        m_instances.PostCommand(target, Cmd::Paste);
    if (info.m_bAddUrls)
        HandOverUrlList(target, info.m_strUrlList);
    return false;
}

// The list is fetched again each round because an instance that exits drops out of it; the asked
// set makes sure the loop ends once every listed id has had one Exit.
void CInstanceCheck::CloseAll() {
    std::set<InstanceId> asked;
    for (;;) {
        const std::vector<InstanceId> found = m_instances.FindAll();
        const auto next = std::find_if(found.begin(), found.end(),
                                       [&](const InstanceId& id) { return !asked.contains(id); });
        if (next == found.end())
            return;
        asked.insert(*next);
        // The instance decides itself whether it can exit while it shows a dialog; the answer
        // is awaited only so long.
        QElapsedTimer clock;
        clock.start();
        const std::optional<int> answer =
            m_instances.SendCommandWithin(*next, Cmd::Exit, m_handledWaitMs);
        // No answer counts as a timeout only if the full handled wait passed; a quick non-answer
        // (an unreachable instance) adds nothing, and an answer of 0 means the instance refused.
        if (!answer && TimedOut(clock.elapsed()))
            m_failures << QStringLiteral("Tessel did not answer within %1 seconds (it may be "
                                         "showing a dialog) and did not exit.")
                              .arg(m_handledWaitMs / 1000);
        else if (answer && *answer == 0)
            m_failures << QStringLiteral("Tessel did not exit (it may be showing a dialog).");
    }
}

// The first sleep comes before the first check, with a poll interval of at least 1 ms; with the
// defaults of 5000 and 200 ms, the instance is looked at about 25 times.
bool CInstanceCheck::WaitUntilEnabled(const InstanceId& target) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < m_modalWaitMs) {
        QThread::msleep(static_cast<unsigned long>(std::max(1, m_pollMs)));
        if (m_instances.IsEnabled(target))
            return true;
    }
    return false;
}

// The command is made without a target: it only turns the URL list into its argument text, and the
// record carries that text under the command's own id; a non-zero answer counts as success.
bool CInstanceCheck::HandOverUrlList(const InstanceId& target, const QString& urlList) {
    // The command only carries the text here; the receiver makes and runs its own.
    const auto command = ShellCommandFactory::Create(Cmd::AddUrlsShellCommand, nullptr);
    command->SetArgumentFromText(urlList);
    return m_instances.SendCopyData(
               target, HandOverRecord::Make(command->Id(), command->ArgumentToText())) != 0;
}

// Only a non-zero answer within the handled wait counts as opened; the failure message names the
// timeout only when the whole wait passed without an answer.
bool CInstanceCheck::HandOverFile(const InstanceId& target, const QString& fileName) {
    QElapsedTimer clock;
    clock.start();
    const std::optional<int> answer = m_instances.SendCopyDataWithin(
        target, HandOverRecord::Make(Cmd::FileOpen, fileName), m_handledWaitMs);
    if (answer && *answer != 0)
        return true;
    if (!answer && TimedOut(clock.elapsed()))
        m_failures << QStringLiteral("Tessel did not answer within %1 seconds (it may be showing "
                                     "a dialog); %2 was not opened.")
                          .arg(m_handledWaitMs / 1000)
                          .arg(fileName);
    else
        m_failures << QStringLiteral("%1 was not opened.").arg(fileName);
    return false;
}

// Here the command gets this process's own window as its target and runs at once, with no record
// or marker.
bool RunUrlListHere(IAddUrlsTarget& self, const QString& urlList) {
    const auto command = ShellCommandFactory::Create(Cmd::AddUrlsShellCommand, &self);
    command->SetArgumentFromText(urlList);
    return command->Execute();
}

// An empty marker or empty data, a foreign marker, an id the factory makes no command for, and
// data that Text rejects all answer 0 before anything runs.
int ReceiveHandOver(const CCopyDataRecord& record, IAddUrlsTarget& target) {
    if (record.marker.isEmpty() || record.data.isEmpty())
        return 0;
    if (record.marker != HandOverMarker())
        return 0;
    const auto command = ShellCommandFactory::Create(static_cast<int>(record.dwData), &target);
    if (!command)
        return 0;
    QString text;
    if (!HandOverRecord::Text(record, text))
        return 0;
    command->SetArgumentFromText(text);
    return command->Execute() ? 1 : 0;
}

// Only FileOpen records are accepted, so a URL-list record sent here gets 0; an empty file name or
// a missing open callback also answers 0.
int ReceiveFileHandOver(const CCopyDataRecord& record,
                        const std::function<bool(const QString&)>& open) {
    if (record.marker != HandOverMarker() || record.dwData != quint32(Cmd::FileOpen))
        return 0;
    QString fileName;
    if (!HandOverRecord::Text(record, fileName) || fileName.isEmpty() || !open)
        return 0;
    return open(fileName) ? 1 : 0;
}
