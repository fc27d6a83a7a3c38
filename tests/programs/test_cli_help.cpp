// tesselcli's --help and its manual page (dist/man/tesselcli.1.scd) name the same commands and,
// command by command, the same options.
#include "ProgramTest.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

QString Help(const QStringList& args, int* code) {
    QProcess p;
    p.start(programs::Program(u"tesselcli"_s), args);
    if (!p.waitForFinished(30000)) {
        *code = -1;
        return QString();
    }
    *code = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QSet<QString> OptionsIn(const QString& text) {
    static const QRegularExpression option(u"--[a-z][a-z-]*"_s);
    QSet<QString> found;
    for (const QRegularExpressionMatch& m : option.globalMatch(text))
        found.insert(m.captured());
    return found;
}

std::string Listed(const QSet<QString>& set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(u' ').toStdString();
}

// The manual page's source: the text before "# COMMANDS" (the program's own part) and, for each
// "## word" below it, that command's part up to the next heading.
struct ManPage {
    QString program;
    std::map<QString, QString> commands;
};

ManPage ReadManPage() {
    ManPage page;
    QFile file(QStringLiteral(TESSEL_TEST_SOURCE_DIR) + u"/dist/man/tesselcli.1.scd"_s);
    if (!file.open(QIODevice::ReadOnly))
        return page;
    QString ignored; // the sections after the commands: environment, exit status, examples
    QString* part = &page.program;
    bool inCommands = false;
    bool afterCommands = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u"# "_s)) {
            afterCommands = afterCommands || inCommands;
            inCommands = line == u"# COMMANDS"_s;
            part = inCommands || afterCommands ? &ignored : &page.program;
            continue;
        }
        if (inCommands && line.startsWith(u"## "_s)) {
            part = &page.commands[line.mid(3).trimmed()];
            continue;
        }
        *part += line + u'\n';
    }
    return page;
}

} // namespace

TEST(CliHelp, ProgramHelpAndManualPageNameTheSameCommandsAndOptions) {
    programs::EnsureCoreApplication();
    const ManPage page = ReadManPage();
    ASSERT_FALSE(page.commands.empty()) << "dist/man/tesselcli.1.scd has no commands";
    int code = 0;
    const QString help = Help({u"--help"_s}, &code);
    EXPECT_EQ(code, 0);
    // The commands: each line of the help's list is the word and its summary.
    const qsizetype from = help.indexOf(u"Commands:\n"_s);
    const qsizetype to = help.indexOf(u"\nOptions:"_s);
    ASSERT_TRUE(from >= 0 && to > from) << help.toStdString();
    QSet<QString> helpCommands;
    for (const QString& line : help.mid(from, to - from).split(u'\n').mid(1))
        if (!line.trimmed().isEmpty())
            helpCommands.insert(line.trimmed().section(u' ', 0, 0));
    QSet<QString> pageCommands;
    for (const auto& [name, text] : page.commands)
        pageCommands.insert(name);
    EXPECT_EQ(Listed(helpCommands), Listed(pageCommands));
    EXPECT_EQ(Listed(OptionsIn(help.mid(to))), Listed(OptionsIn(page.program)));
}

TEST(CliHelp, EachCommandsHelpListsTheOptionsOfItsManualSection) {
    programs::EnsureCoreApplication();
    const ManPage page = ReadManPage();
    ASSERT_FALSE(page.commands.empty());
    for (const auto& [name, text] : page.commands) {
        SCOPED_TRACE(name.toStdString());
        int code = 0;
        const QString help = Help({name, u"--help"_s}, &code);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(help.startsWith(u"usage: tesselcli "_s + name)) << help.toStdString();
        // Both ways: every option the help lists is in the page, and the reverse.
        EXPECT_EQ(Listed(OptionsIn(help)), Listed(OptionsIn(text)));
        // "help COMMAND" prints the same.
        EXPECT_EQ(Help({u"help"_s, name}, &code), help);
    }
}
