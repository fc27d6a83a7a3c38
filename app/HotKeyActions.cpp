/*
 * Maps hot key ids to action names through one table, kept in the order of the hot key settings.
 * IdOf and NameOf search that table in either direction, Types picks out the actions that type
 * text, and CommandLine builds the shell command a desktop shortcut runs.
 */
#include "app/HotKeyActions.h"

#include "app/OptionsSheet.h"

#include <QRegularExpression>

namespace HotKeyActions {
namespace {

struct Action {
    int id;
    const char* name;
};

// In the order of the hot key settings.
constexpr Action kActions[] = {
    {Hotkey::AddBookmark, "add-from-browser"}, {Hotkey::AddBookmarkClipboard, "add-from-clipboard"},
    {Hotkey::MainWindow, "show-hide"},         {Hotkey::User, "type-user-name"},
    {Hotkey::Password, "type-password"},       {Hotkey::Custom, "type-custom-text"},
};

} // namespace

// Returns the first case-insensitive match, so "Show-Hide" gives Hotkey::MainWindow; an unknown
// name gives 0.
int IdOf(const QString& name) {
    for (const Action& a : kActions)
        if (name.compare(QLatin1String(a.name), Qt::CaseInsensitive) == 0)
            return a.id;
    return 0;
}

QString NameOf(int id) {
    for (const Action& a : kActions)
        if (a.id == id)
            return QString::fromLatin1(a.name);
    return {};
}

QStringList Names() {
    QStringList names;
    for (const Action& a : kActions)
        names << QString::fromLatin1(a.name);
    return names;
}

bool Types(int id) {
    return id == Hotkey::User || id == Hotkey::Password || id == Hotkey::Custom;
}

// An unknown id gives an empty command. A path with any character outside the plain set is
// single-quoted, and each "'" inside it becomes "'\''"; e.g. "/opt/my app/tesselbox" becomes
// "'/opt/my app/tesselbox' /hotkey show-hide".
QString CommandLine(const QString& program, int id) {
    const QString name = NameOf(id);
    if (name.isEmpty())
        return {};
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    QString path = program;
    if (!plain.match(path).hasMatch())
        path = u'\'' + QString(path).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return path + QStringLiteral(" /hotkey ") + name;
}

} // namespace HotKeyActions
