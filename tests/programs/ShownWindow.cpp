/*
 * Reads back what a test observes of tesselbox: ReadShown parses the probe plugin's report file,
 * and DumpedFolder runs "tesselcli dump" and collects one folder's bookmarks from its JSON. Each
 * report line is a kind, a tab and the rest. Single-valued kinds keep the last line of their kind,
 * and list kinds gather their lines in order.
 */
#include "ShownWindow.h"

#include "ProgramTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>

namespace programs {

Shown ReadShown(const QString& file) {
    Shown shown;
    QFile in(file);
    // A missing or unreadable report gives a Shown with every field empty.
    if (!in.open(QIODevice::ReadOnly))
        return shown;
    for (const QString& line : QString::fromUtf8(in.readAll()).split(u'\n')) {
        const QString kind = line.section(u'\t', 0, 0);
        const QString rest = line.section(u'\t', 1);
        // Lines of unknown kind and blank lines match no branch and are ignored.
        if (kind == QLatin1String("folder"))
            shown.folder = rest;
        else if (kind == QLatin1String("box"))
            shown.box = rest;
        else if (kind == QLatin1String("row"))
            shown.rows << rest;
        else if (kind == QLatin1String("modal"))
            shown.modal = rest;
        else if (kind == QLatin1String("message"))
            shown.message = rest;
        else if (kind == QLatin1String("selected"))
            shown.selected << rest;
        else if (kind == QLatin1String("menu"))
            shown.menu << rest;
        else if (kind == QLatin1String("current"))
            shown.current = rest;
        else if (kind == QLatin1String("focus"))
            shown.focus = rest;
        else if (kind == QLatin1String("status"))
            shown.status = rest;
    }
    return shown;
}

QStringList DumpedFolder(const QString& file, const QString& name, const QProcessEnvironment& env) {
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(Program(QStringLiteral("tesselcli")), {QStringLiteral("dump"), file});
    if (!cli.waitForFinished(30000))
        return {QStringLiteral("tesselcli did not finish")};
    // Output that is not a JSON object gives an empty object, and thus no rows.
    const QJsonObject doc = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    QStringList rows;
    // A std::function, so the lambda can call itself for subfolders.
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& folder) {
        // Every folder with that name contributes, depth first, in the dump's order; a nested
        // folder is searched even when its parent matched.
        if (folder.value(QLatin1String("name")).toString() == name) {
            for (const QJsonValue& b : folder.value(QLatin1String("bookmarks")).toArray())
                rows << b.toObject().value(QLatin1String("Name")).toString() + u'\t' +
                            b.toObject().value(QLatin1String("Url")).toString();
        }
        for (const QJsonValue& sub : folder.value(QLatin1String("folders")).toArray())
            walk(sub.toObject());
    };
    for (const QJsonValue& root : doc.value(QLatin1String("roots")).toArray())
        walk(root.toObject());
    return rows;
}

} // namespace programs
