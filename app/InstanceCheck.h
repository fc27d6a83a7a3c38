#pragma once

#include "app/AppCommandLineInfo.h"
#include "app/ShellCommand.h"

#include <QByteArray>
#include <QString>

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The marker that a hand-over record carries: the sender proves that it is this program (the same
// constant in sender and receiver; registry GUID form, 38 characters with braces).
inline constexpr char16_t kHandOverMarker[] = u"{5E0B7C3A-91D4-4F62-A8E5-2C17B9F04D83}";
static_assert(std::size(kHandOverMarker) == 38 + 1);

QString HandOverMarker();

// A running instance as the instance channel names it (the address of its socket).
using InstanceId = QString;

// The hand-over record: the copy-data message from a starting process to a running instance.
// data holds cbData bytes: the URL list text in UTF-16 (little-endian) with its terminating NUL.
struct CCopyDataRecord {
    QString marker; // the sender's marker text; empty when the sender gave none
    quint32 dwData = 0;
    QByteArray data;
};

namespace HandOverRecord {

// A record with the program's marker: cbData = (length of text + 1) * 2.
CCopyDataRecord Make(int dwData, const QString& text);

// The text of a record: the UTF-16 code units up to the first NUL (or the end of the data).
// False when the record carries no data or an odd number of bytes.
bool Text(const CCopyDataRecord& record, QString& text);

} // namespace HandOverRecord

// The other running instances of the program, as a starting process sees them.
class IRunningInstances {
public:
    virtual ~IRunningInstances() = default;

    // The live instances; a plain start talks to the first one.
    virtual std::vector<InstanceId> FindAll() = 0;

    virtual bool IsMinimized(const InstanceId& id) = 0;
    // False while a modal dialog of that instance is up.
    virtual bool IsEnabled(const InstanceId& id) = 0;
    virtual void Restore(const InstanceId& id) = 0;
    virtual void BringToForeground(const InstanceId& id) = 0;
    // Brings the instance's enabled pop-up window (its modal dialog) forward.
    virtual void BringPopupToForeground(const InstanceId& id) = 0;

    // Queues a window command; returns once the instance has received it.
    virtual bool PostCommand(const InstanceId& id, int command) = 0;
    // Runs a window command and waits until the instance has handled it; the instance's answer,
    // 0 when it could not be reached.
    virtual int SendCommand(const InstanceId& id, int command) = 0;
    // Sends a hand-over record and waits for the answer (0 when refused or not reached).
    virtual int SendCopyData(const InstanceId& id, const CCopyDataRecord& record) = 0;

    // Runs a hot key action (Hotkey::Id) in the instance as if its key had been pressed; returns
    // once the instance has received it, true when it took it.
    virtual bool PostHotKey(const InstanceId& id, int hotKeyId) {
        (void)id;
        (void)hotKeyId;
        return false;
    }

    // The same two, waiting at most timeoutMs: nothing when no answer came in that time (or the
    // instance could not be reached).
    virtual std::optional<int> SendCommandWithin(const InstanceId& id, int command, int timeoutMs) {
        (void)timeoutMs;
        return SendCommand(id, command);
    }
    virtual std::optional<int> SendCopyDataWithin(const InstanceId& id,
                                                  const CCopyDataRecord& record, int timeoutMs) {
        (void)timeoutMs;
        return SendCopyData(id, record);
    }
};

// What a starting process does about the instances that already run.
class CInstanceCheck {
public:
    // A second start that needs the instance itself (the open and exit switches) waits this long
    // for a modal dialog of the instance to close, then this long for the instance to have
    // handled its command (which may show dialogs meanwhile); then it gives up.
    static constexpr int kModalWaitMs = 5000;
    static constexpr int kHandledWaitMs = 20000;

    explicit CInstanceCheck(IRunningInstances& instances) : m_instances(instances) {}

    // The waits above (tests shorten them); pollMs: how often a modal dialog is looked at.
    void SetWaits(int modalMs, int handledMs, int pollMs = 200) {
        m_modalWaitMs = modalMs;
        m_handledWaitMs = handledMs;
        m_pollMs = pollMs;
    }
    // What the start ends with: 0, or 1 when the open or exit switch did not get its way (the
    // instance showed a dialog too long, did not answer in time, or refused).
    int ExitCode() const { return m_failures.isEmpty() ? 0 : 1; }
    // Why, one line each, for standard error.
    const QStringList& Failures() const { return m_failures; }

    // The single-instance check. True: go on and become a running instance. False: the command
    // was handed over (or dropped because the running instance shows a modal dialog, or the exit
    // switch was given) and this start ends. notBecoming, when given, is called as soon as it is
    // known that this start will not become an instance, before it talks to the others (which
    // may take long).
    bool Run(const CAppCommandLineInfo& info, const std::function<void()>& notBecoming = {});

    // The exit switch: sends Exit to every running instance in turn and waits each time, until
    // none is left. Each instance is asked once, so one that refuses to close (the user cancelled
    // its save question) cannot keep this loop going.
    void CloseAll();

    // Hands a URL list text to another running instance; true when it ran the command.
    bool HandOverUrlList(const InstanceId& target, const QString& urlList);

    // Hands a bookmark file name to another running instance (the open switch): a record with
    // dwData Cmd::FileOpen and the name as its text. True when the instance opened the file;
    // gives up after the handled wait.
    bool HandOverFile(const InstanceId& target, const QString& fileName);

private:
    // Waits up to the modal wait for the instance's modal dialog to close; false when it stays.
    bool WaitUntilEnabled(const InstanceId& target);
    // A request that was not answered in the handled wait: true when that time has passed.
    bool TimedOut(qint64 elapsedMs) const { return elapsedMs >= m_handledWaitMs; }

    IRunningInstances& m_instances;
    int m_modalWaitMs = kModalWaitMs;
    int m_handledWaitMs = kHandledWaitMs;
    int m_pollMs = 200;
    QStringList m_failures;
};

// Hands a URL list text to this process's own main window: runs the command directly.
bool RunUrlListHere(IAddUrlsTarget& self, const QString& urlList);

// The receiving side of a hand-over: checks the marker, makes the command for dwData, sets the
// text as its argument and runs it. The answer: 1 when the command ran, 0 otherwise.
int ReceiveHandOver(const CCopyDataRecord& record, IAddUrlsTarget& target);

// The receiving side of a file hand-over (dwData Cmd::FileOpen): with the marker and a non-empty
// file name, the answer of open (1 when it opened the file); 0 for anything else.
int ReceiveFileHandOver(const CCopyDataRecord& record,
                        const std::function<bool(const QString&)>& open);
