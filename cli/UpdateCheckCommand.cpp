#include "cli/UpdateCheckCommand.h"

#include "app/SettingsStoreChooser.h"
#include "common/StringTable.h"
#include "webcheck/MakerHostsSettings.h"
#include "webcheck/UpdateCheck.h"

#include <QTextStream>

int RunUpdateCheckCommand(const QStringList& args, const QString& programFolder) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    CUpdateCheckConfig config;
    if (args.size() == 2 && args[0] == QLatin1String("--server") && !args[1].isEmpty()) {
        config.server = args[1];
    } else if (!args.isEmpty()) {
        err << "usage: tesselcli update-check [--server URL]\n";
        return 2;
    }
    const CSettingsStoreChoice choice = CSettingsStoreChooser::Choose(programFolder, false);
    if (choice.store)
        LoadMakerHosts(*choice.store);
    // A command run on request simply tries: without a connection the request fails too.
    config.isConnected = [] { return true; };
    const CUpdateCheckResult result = UpdateCheck::Run(config);
    // The answer is the output; a server that could not be asked is a failure, said on stderr.
    (result.valid ? out : err) << StringTable::Text(UpdateCheck::OutcomeTextId(result)) << '\n';
    return result.valid ? 0 : 1;
}
