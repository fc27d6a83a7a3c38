/*
 * Writes, removes and checks XDG autostart entries, each a file named after the entry in one
 * folder, holding a small desktop entry whose Exec runs a single program. Set builds the text with
 * EntryText, which quotes the program through ExecValue, and hands it to WriteWholeFile. Every
 * operation on a name first checks that it is a plain file name, so PathOf stays inside the
 * folder.
 */
#include "platform/XdgAutostart.h"

#include "app/BackslashEscape.h"
#include "app/WholeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The characters that make an argument of Exec need quotes.
bool IsReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// Rejects names that could point outside the folder or name no file: empty, ".", "..", any '/' or
// a NUL.
bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

} // namespace

CXdgAutostart::CXdgAutostart(QString folder)
    : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder)) {}

QString CXdgAutostart::DefaultFolder() {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An XDG_CONFIG_HOME that is empty or relative is ignored, as the base directory rules
    // require.
    const QString base =
        config.startsWith(u'/') ? config : QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

QString CXdgAutostart::ExecValue(const QString& program) {
    QString argument;
    // An empty program is quoted too, giving the argument "". Inside the quotes, '"', '`', '$' and
    // '\' get a backslash: a$b becomes "a\$b".
    const bool quote = program.isEmpty() || std::any_of(program.begin(), program.end(), IsReserved);
    if (quote) {
        argument += u'"';
        for (QChar c : program) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                argument += u'\\';
            argument += c;
        }
        argument += u'"';
    } else {
        argument = program;
    }
    // '%' starts a field code in Exec, so it is doubled. The string-value escaping is the outer
    // layer, so it is applied last.
    argument.replace(u'%', QStringLiteral("%%"));
    return BackslashEscape(argument);
}

QString CXdgAutostart::EntryText(const QString& name, const QString& program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(BackslashEscape(name), ExecValue(program));
}

QString CXdgAutostart::PathOf(const QString& name) const {
    return m_folder + u'/' + name + QStringLiteral(".desktop");
}

bool CXdgAutostart::Set(const QString& name, const QString& program) {
    if (!IsPlainFileName(name) || program.isEmpty() || program.contains(QChar(0)))
        return false;
    return WriteWholeFile(PathOf(name), EntryText(name, program).toUtf8());
}

bool CXdgAutostart::Remove(const QString& name) {
    if (!IsPlainFileName(name))
        return false;
    const QString path = PathOf(name);
    QFile::remove(path);
    // QFileInfo::exists follows links, so a dangling link would look gone; the isSymLink test
    // counts it as still there. A file that was already missing yields true.
    return !QFileInfo(path).isSymLink() && !QFileInfo::exists(path);
}

bool CXdgAutostart::Exists(const QString& name) const {
    return IsPlainFileName(name) && QFileInfo::exists(PathOf(name));
}
