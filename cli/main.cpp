#include "cli/CheckLinksCommand.h"
#include "cli/CliHelp.h"
#include "cli/ConfigCommand.h"
#include "cli/DocumentCommands.h"
#include "cli/FavoritesCommand.h"
#include "cli/FetchCommand.h"
#include "cli/FileSession.h"
#include "cli/FindCommand.h"
#include "cli/IconsCommand.h"
#include "cli/ImportExportCommand.h"
#include "cli/MergeCommand.h"
#include "cli/TpfCommand.h"
#include "cli/UpdateCheckCommand.h"
#include "security/ProcessHardening.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

// The commands that work on a bookmark file read and write it through one session each.
// --force, given to any of them, lets a command write a file that tesselbox holds open.
int RunFileCommand(const QString& command, QStringList rest, QTextStream& out, QTextStream& err) {
    auto session = std::make_shared<CCliFileSession>();
    session->SetForce(rest.removeAll(QStringLiteral("--force")) > 0);
    const CCliIo io = CCliFileSession::Io(session, out, err);
    if (command == QLatin1String("find"))
        return FindCommand::RunFind(rest, io);
    if (command == QLatin1String("searches"))
        return FindCommand::RunSearches(rest, io);
    if (command == QLatin1String("check-links"))
        return RunCheckLinksCommand(rest, io);
    if (command == QLatin1String("sync"))
        return RunSync(rest, io);
    if (command == QLatin1String("icons"))
        return RunIconsCommandInteractive(rest, io);
    const bool favorites = rest.contains(QLatin1String("--favorites"));
    const bool tpf = rest.contains(QLatin1String("--tpf"));
    if (command == QLatin1String("import")) {
        if (favorites)
            return RunFavoritesImport(rest, io);
        if (tpf)
            return RunTpfImport(rest, io);
        ImportExportCommand::Options options;
        options.programFolder = ProgramFolder();
        return ImportExportCommand::RunImport(rest, io, options);
    }
    if (favorites)
        return RunFavoritesExport(rest, io);
    if (tpf)
        return RunTpfExport(rest, io);
    return ImportExportCommand::RunExport(rest, io);
}

const char* kUsage =
    "usage: tesselcli config ARGS | dump|create|backup FILE ... | find|searches FILE ... | "
    "check-links FILE ... | import|export FILE ... | sync FILE DIR ... | icons FILE ... | "
    "fetch URL [--name|--description] | update-check [--server URL] | [COMMAND] --help\n";

} // namespace

// tesselcli: scripting access to the settings store, bookmark files and the web checks.
int main(int argc, char** argv) {
    // A write past a file size limit fails with its reason instead of killing the command.
    std::signal(SIGXFSZ, SIG_IGN);
    // A protected file's key and its passwords are in memory: no other process of the user
    // reads them.
    const ProcessHardening::Result hardening = ProcessHardening::KeepSecretsIn();
    if (!hardening.error.isEmpty())
        std::fprintf(stderr, "tesselcli: %s\n", qUtf8Printable(hardening.error));
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    int code = 2;
    const CliHelp::Command* help = CliHelp::Find(command);
    if (command == QLatin1String("--help") || command == QLatin1String("help")) {
        // "tesselcli help COMMAND" as well; an unknown command word is a wrong argument.
        const CliHelp::Command* about = CliHelp::Find(args.value(1));
        if (about) {
            out << CliHelp::CommandText(*about);
            code = 0;
        } else if (args.size() < 2) {
            out << CliHelp::ProgramText();
            code = 0;
        } else {
            err << "tesselcli: no command " << args.value(1) << '\n' << kUsage;
        }
    } else if (help && CliHelp::Wanted(args.mid(1))) {
        out << CliHelp::CommandText(*help);
        code = 0;
    } else if (command == QLatin1String("fetch")) {
        code = RunFetchCommand(args.mid(1));
    } else if (command == QLatin1String("update-check")) {
        code = RunUpdateCheckCommand(args.mid(1), ProgramFolder());
    } else if (command == QLatin1String("dump") || command == QLatin1String("create") ||
               command == QLatin1String("backup")) {
        code = RunDocumentCommand(args);
    } else if (command == QLatin1String("merge")) {
        code = MergeCommand::Run(args.mid(1), out, err);
    } else if (command == QLatin1String("config")) {
        code = ConfigCommand::Run(args, ProgramFolder(), out, err);
    } else if (command == QLatin1String("find") || command == QLatin1String("searches") ||
               command == QLatin1String("check-links") || command == QLatin1String("import") ||
               command == QLatin1String("export") || command == QLatin1String("sync") ||
               command == QLatin1String("icons")) {
        code = RunFileCommand(command, args.mid(1), out, err);
    } else {
        err << kUsage;
    }
    out.flush();
    err.flush();
    return code;
}
