#include "platform/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// The characters that make an argument of Exec need quotes.
bool IsReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// The escapes of a string value: backslash, newline, tab and carriage return.
QString EscapeStringValue(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

} // namespace

CXdgAutostart::CXdgAutostart(QString folder)
    : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder)) {}

QString CXdgAutostart::DefaultFolder() {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base =
        config.startsWith(u'/') ? config : QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

QString CXdgAutostart::ExecValue(const QString& program) {
    QString argument;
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
    argument.replace(u'%', QStringLiteral("%%"));
    return EscapeStringValue(argument);
}

QString CXdgAutostart::EntryText(const QString& name, const QString& program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(EscapeStringValue(name), ExecValue(program));
}

QString CXdgAutostart::PathOf(const QString& name) const {
    return m_folder + u'/' + name + QStringLiteral(".desktop");
}

bool CXdgAutostart::Set(const QString& name, const QString& program) {
    if (!IsPlainFileName(name) || program.isEmpty() || program.contains(QChar(0)))
        return false;
    if (!QDir().mkpath(m_folder))
        return false;
    QSaveFile file(PathOf(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = EntryText(name, program).toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool CXdgAutostart::Remove(const QString& name) {
    if (!IsPlainFileName(name))
        return false;
    const QString path = PathOf(name);
    QFile::remove(path);
    return !QFileInfo(path).isSymLink() && !QFileInfo::exists(path);
}

bool CXdgAutostart::Exists(const QString& name) const {
    return IsPlainFileName(name) && QFileInfo::exists(PathOf(name));
}
