#include "app/SettingsCli.h"
#include "cli/CheckLinksCommand.h"
#include "cli/DocumentCommands.h"
#include "cli/FavoritesCommand.h"
#include "cli/FetchCommand.h"
#include "cli/FileSession.h"
#include "cli/FindCommand.h"
#include "cli/ImportExportCommand.h"
#include "cli/TpfCommand.h"
#include "cli/UpdateCheckCommand.h"
#include "store/RodoRuveDoc.h"

#include <QCoreApplication>
#include <QTextStream>

#include <memory>

namespace {

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

// The file commands of the other parts of the tool read and write the bookmark file through one
// session each.
LoadBookmarkFileFn ExchangeLoad(const std::shared_ptr<CCliFileSession>& session) {
    return [session](const QString& file, CExchangeModel& model, QString& error) {
        if (!session->Load(file, error))
            return false;
        CRodoRuveDoc& doc = session->Doc();
        model.Root = doc.Roots().value(0);
        model.Tags = &doc.Tags();
        model.Highlights = &doc.Highlights();
        model.Owner = session;
        if (!model.Root)
            error = QStringLiteral("the bookmark file has no folders");
        return model.Root != nullptr;
    };
}

SaveBookmarkFileFn ExchangeSave(const std::shared_ptr<CCliFileSession>& session) {
    return [session](const QString&, const CExchangeModel&, QString& error) {
        return session->Save(error);
    };
}

ImportExportCli::Seams ImportExportSeams(const std::shared_ptr<CCliFileSession>& session,
                                         QTextStream& out, QTextStream& err) {
    ImportExportCli::Seams seams;
    seams.load = [session](const QString& file, QString& error) -> CRodoRuveFolder* {
        if (!session->Load(file, error))
            return nullptr;
        CRodoRuveFolder* root = session->Doc().Roots().value(0);
        if (!root)
            error = QStringLiteral("the bookmark file has no folders");
        return root;
    };
    seams.save = [session](const QString&, QString& error) { return session->Save(error); };
    seams.programFolder = ProgramFolder();
    seams.out = &out;
    seams.err = &err;
    return seams;
}

int RunFileCommand(const QString& command, const QStringList& rest, QTextStream& out,
                   QTextStream& err) {
    auto session = std::make_shared<CCliFileSession>();
    if (command == QLatin1String("find") || command == QLatin1String("searches")) {
        SetFindDocumentLoader(
            [session](const QString& path, FindCommandDocument& doc, QString& error) {
                if (!session->Load(path, error))
                    return false;
                CRodoRuveDoc& d = session->Doc();
                doc.Root = d.Roots().value(0);
                doc.Trash = &d.Trash();
                doc.SavedSearches = &d.SavedSearches();
                doc.Owner = session;
                return true;
            });
        return command == QLatin1String("find") ? RunFindCommand(rest) : RunSearchesCommand(rest);
    }
    if (command == QLatin1String("check-links")) {
        return RunCheckLinksCommand(
            rest,
            [session](const QString& path, CLinkCheckDocument& doc, QString& error) {
                if (!session->Load(path, error))
                    return false;
                CRodoRuveDoc& d = session->Doc();
                doc.roots = d.Roots();
                doc.trash = &d.Trash();
                doc.urls = &d.Urls();
                return true;
            },
            [session](const QString&, QString& error) { return session->Save(error); });
    }
    const bool favorites = rest.contains(QLatin1String("--favorites"));
    const bool tpf = rest.contains(QLatin1String("--tpf"));
    if (command == QLatin1String("sync"))
        return RunSyncCommand(rest, ExchangeLoad(session), ExchangeSave(session));
    if (command == QLatin1String("import")) {
        if (favorites)
            return RunFavoritesImportCommand(rest, ExchangeLoad(session), ExchangeSave(session));
        if (tpf)
            return RunTpfImportCommand(rest, ExchangeLoad(session), ExchangeSave(session));
        return RunImportCommand(rest, ImportExportSeams(session, out, err));
    }
    if (favorites)
        return RunFavoritesExportCommand(rest, ExchangeLoad(session), ExchangeSave(session));
    if (tpf)
        return RunTpfExportCommand(rest, ExchangeLoad(session), ExchangeSave(session));
    return RunExportCommand(rest, ImportExportSeams(session, out, err));
}

const char* kUsage =
    "usage: tesselcli config ARGS | dump|create|backup FILE ... | find|searches FILE ... | "
    "check-links FILE ... | import|export FILE ... | sync FILE DIR ... | "
    "fetch URL [--name|--description] | update-check [--server URL]\n";

} // namespace

// tesselcli: scripting access to the settings store, bookmark files and the web checks.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    int code = 2;
    if (command == QLatin1String("fetch")) {
        code = RunFetchCommand(args.mid(1));
    } else if (command == QLatin1String("update-check")) {
        code = RunUpdateCheckCommand(args.mid(1), ProgramFolder());
    } else if (command == QLatin1String("dump") || command == QLatin1String("create") ||
               command == QLatin1String("backup")) {
        code = RunDocumentCommand(args);
    } else if (command == QLatin1String("config")) {
        code = SettingsCli::Run(args, ProgramFolder(), out, err);
    } else if (command == QLatin1String("find") || command == QLatin1String("searches") ||
               command == QLatin1String("check-links") || command == QLatin1String("import") ||
               command == QLatin1String("export") || command == QLatin1String("sync")) {
        out.flush();
        code = RunFileCommand(command, args.mid(1), out, err);
    } else {
        err << kUsage;
    }
    out.flush();
    err.flush();
    return code;
}
