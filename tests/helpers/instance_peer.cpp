// instance_peer: stands in for one side of the instance hand-over in the program tests.
//
//   instance_peer receive FILE [minimized] [modal]
//       Runs as an instance of the program: listens on its socket, writes every received page
//       to FILE ("url<TAB>title" lines), every window command ("command N") and every window
//       request ("restore", "foreground", "popup"); ends on Exit. "minimized" and "modal" set
//       the state it reports (a restore clears "minimized").
//   instance_peer send MARKER DWDATA TEXT
//       Sends a hand-over record with the given marker to the first running instance and prints
//       its answer; exit code 2 when no instance runs.
#include "app/InstanceCheck.h"
#include "common/CommandIds.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceClient.h"
#include "platform/InstanceServer.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace {

class CRecorder final : public IInstanceRequestHandler, public IAddUrlsTarget {
public:
    CRecorder(const QString& file, bool minimized, bool modal)
        : m_file(file), m_minimized(minimized), m_modal(modal) {}

    void SetServer(CInstanceServer* server) { m_server = server; }

    int OnWindowCommand(int command) override {
        Write(QStringLiteral("command %1\n").arg(command));
        if (command == Cmd::Exit) {
            m_server->Close();
            QCoreApplication::quit();
        }
        return 1;
    }
    int OnCopyData(const CCopyDataRecord& record) override {
        return ReceiveHandOver(record, *this);
    }
    bool IsMinimized() override { return m_minimized; }
    bool IsEnabled() override { return !m_modal; }
    void Restore() override {
        m_minimized = false;
        Write(QStringLiteral("restore\n"));
    }
    void BringToForeground() override { Write(QStringLiteral("foreground\n")); }
    void BringPopupToForeground() override { Write(QStringLiteral("popup\n")); }

    void BringToFront() override {}
    void AddUrls(const std::vector<UrlListText::Pair>& pairs) override {
        for (const UrlListText::Pair& pair : pairs)
            Write(pair.url + u'\t' + pair.title + u'\n');
    }

private:
    void Write(const QString& line) {
        QFile file(m_file);
        if (file.open(QIODevice::Append))
            file.write(line.toUtf8());
    }

    QString m_file;
    bool m_minimized;
    bool m_modal;
    CInstanceServer* m_server = nullptr;
};

int Receive(const QString& file, const QStringList& options) {
    const QString folder = InstanceChannel::Folder();
    if (folder.isEmpty())
        return 3;
    CRecorder recorder(file, options.contains(QStringLiteral("minimized")),
                       options.contains(QStringLiteral("modal")));
    CInstanceServer server(recorder);
    recorder.SetServer(&server);
    QString error;
    if (!server.Listen(folder, InstanceChannel::InstanceSocketName(::getpid()), &error)) {
        std::fprintf(stderr, "instance_peer: %s\n", qPrintable(error));
        return 3;
    }
    return QCoreApplication::exec();
}

int Send(const QString& marker, quint32 dwData, const QString& text) {
    CSocketRunningInstances instances(InstanceChannel::Folder());
    const std::vector<InstanceId> found = instances.FindAll();
    if (found.empty())
        return 2;
    CCopyDataRecord record = HandOverRecord::Make(static_cast<int>(dwData), text);
    record.marker = marker;
    std::printf("%d\n", instances.SendCopyData(found.front(), record));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args[1] == QStringLiteral("receive"))
        return Receive(args[2], args.mid(3));
    if (args.size() == 5 && args[1] == QStringLiteral("send"))
        return Send(args[2], args[3].toUInt(), args[4]);
    std::fprintf(
        stderr,
        "usage: instance_peer receive FILE [minimized] [modal] | send MARKER DWDATA TEXT\n");
    return 1;
}
