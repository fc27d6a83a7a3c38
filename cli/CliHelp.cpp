/*
 * Builds the help text of tesselcli from one static table of commands, each with its synopsis, a
 * one-sentence summary and its options. ProgramText lists every command beside its summary, with
 * the names padded to the longest name. CommandText prints one command's usage lines, summary and
 * option table. Find looks a command up by its word, and Wanted decides from the arguments whether
 * help was asked for. Both texts lay out their options through OptionLines, which pads the option
 * column to its widest entry so that the descriptions line up.
 */
#include "cli/CliHelp.h"

#include <algorithm>

namespace CliHelp {

namespace {

// The shared description of a FOLDERPATH argument, used by --into and by every --from that takes a
// folder path, so that import, export and sync word it alike.
constexpr char kFolderPath[] =
    "folder names from the root down, separated by \"/\", compared without regard to case";

// Builds the left column of an option row: the name, then a space and the argument placeholder
// when there is one. An empty argument string marks a flag, so "--json" stays alone while "--type"
// becomes "--type int|text|binary".
QString OptionColumn(const Option& option) {
    QString text = QString::fromLatin1(option.name);
    // Tests the first character of the argument, so argument must point to a string; flags use ""
    // rather than null.
    if (*option.argument)
        text += u' ' + QString::fromLatin1(option.argument);
    return text;
}

// Formats options one per line: two spaces of indent, the left column padded to the widest column
// plus two, then the description. It needs two passes, the first to find the width and the second
// to pad. For example, with "--all" (5 characters) and "--rating A-B[:and]" (18), the width is 18,
// so both columns are padded to 20 and both descriptions start after 22 characters.
QString OptionLines(const std::vector<Option>& options) {
    int width = 0;
    for (const Option& o : options)
        width = std::max(width, int(OptionColumn(o).size()));
    QString text;
    for (const Option& o : options)
        text += QStringLiteral("  ") + OptionColumn(o).leftJustified(width + 2) +
                QString::fromUtf8(o.text) + u'\n';
    return text;
}

} // namespace

// Holds the table of every command in help order. The function-local static is built on the first
// call and shared by every later call, so the pointers that Find returns stay valid for the rest
// of the run. Each synopsis holds one usage line per "\n", which CommandText splits into separate
// lines.
const std::vector<Command>& Commands() {
    // Each command has its own option list, so the same option word can carry a different meaning
    // per command: --folder, --from, --fetch and --html each appear in more than one command with
    // different arguments.
    static const std::vector<Command> commands = {
        {"config",
         "config list [SECTION] [--portable DIR | --store FILE]\n"
         "config get SECTION NAME [--type int|text|binary] [--portable DIR | --store FILE]\n"
         "config set SECTION NAME VALUE --type int|text|binary [--portable DIR | --store FILE]\n"
         "config unset SECTION [NAME] [--portable DIR | --store FILE]",
         "Lists, reads, writes and removes values of Tessel's settings.",
         {{"--type", "int|text|binary", "the type of the value (needed by set)"},
          {"--portable", "DIR", "the portable settings file options.dat in DIR"},
          {"--store", "FILE", "this settings file instead of the user's settings"}}},
        {"dump",
         "dump FILE [--password-file F]",
         "Prints the bookmark file as JSON.",
         {{"--password-file", "F", "the master password is the first line of F"}}},
        {"create",
         "create FILE --from JSON [--level N] [--password-file F] [--protection FORM]",
         "Writes a new bookmark file from its JSON form (as dump prints it).",
         {{"--from", "JSON", "the JSON file to read"},
          {"--level", "N", "compression level 0 to 9"},
          {"--password-file", "F", "protect the file with the password on the first line of F"},
          {"--protection", "FORM",
           "modern (Argon2id, XChaCha20-Poly1305; the default with a password) or original "
           "(SHA-1 key, Blowfish ECB)"}}},
        {"backup", "backup FILE", "Makes a backup of the bookmark file now.", {}},
        {"find",
         "find FILE TEXT... [--fields name,url,...] [--any|--all] [--rating A-B[:and]] "
         "[--visits A-B[:and]] [--added FROM..TO[:and]] [--visited FROM..TO[:and]] "
         "[--folder PATH [--subfolders]] [--json]",
         "Finds bookmarks and prints one per line, or an array with --json.",
         {{"--fields", "LIST",
           "the fields searched, of: name, url, comment, foldername, folderpath, "
           "foldercomment, tags, notes, keyword, description"},
          {"--any", "", "a bookmark matches with any of the words"},
          {"--all", "", "a bookmark matches only with all of the words"},
          {"--rating", "A-B[:and]", "ratings from A to B"},
          {"--visits", "A-B[:and]", "visit counts from A to B"},
          {"--added", "FROM..TO[:and]", "added between two dates (YYYY-MM-DD)"},
          {"--visited", "FROM..TO[:and]", "last visited between two dates (YYYY-MM-DD)"},
          {"--folder", "PATH", "only this folder (\"trash\" for Deleted Bookmarks)"},
          {"--subfolders", "", "and its subfolders"},
          {"--json", "", "print the results as JSON"}}},
        {"searches",
         "searches FILE [--run NAME] [--json]",
         "Lists the saved searches of the file, or runs one.",
         {{"--run", "NAME", "run the saved search of that name"}, {"--json", "", "print as JSON"}}},
        {"check-links",
         "check-links FILE [--all|--unchecked|--failures] [--json] "
         "[--apply-recommended]",
         "Checks the bookmarks' links and saves the results to the file.",
         {{"--all", "", "every bookmark that is not excluded (the default)"},
          {"--unchecked", "", "only bookmarks never checked"},
          {"--failures", "", "only bookmarks that failed before"},
          {"--json", "", "print every checked bookmark as JSON"},
          {"--apply-recommended", "", "apply the recommended action of confirmed failures"}}},
        {"icons",
         "icons FILE (--fetch [--folder FOLDERPATH] | --import-browser PROFILE) [--cache DB]",
         "Fills the site icon cache for the file's bookmarks; the file is not changed.",
         {{"--fetch", "", "get the icons from the web, one request per site"},
          {"--folder", "FOLDERPATH", "with --fetch: this folder and its subfolders only"},
          {"--import-browser", "PROFILE",
           "take the icons from a browser profile (its folder, places.sqlite or Bookmarks)"},
          {"--cache", "DB", "another icon cache than the user's"}}},
        {"import",
         "import FILE (--html IN | --opera IN | --text IN [--fetch-title] "
         "[--fetch-description] | --stock) [--into FOLDERPATH] [--no-comments]\n"
         "import FILE --favorites DIR [--into FOLDERPATH] [--no-subfolders]\n"
         "import FILE --tpf IN [--into FOLDERPATH]",
         "Adds bookmarks from another file to the bookmark file (a new file when none is "
         "there).",
         {{"--html", "IN", "a Netscape bookmark file (HTML), as browsers export"},
          {"--opera", "IN", "an Opera hotlist (.adr)"},
          {"--text", "IN", "the URLs found in a text file"},
          {"--fetch-title", "", "with --text: fetch each page's title"},
          {"--fetch-description", "", "with --text: fetch each page's description"},
          {"--stock", "", "the standard bookmark set that comes with Tessel"},
          {"--favorites", "DIR", "a folder of Internet Shortcut (.url) files"},
          {"--tpf", "IN", "a .tpf file"},
          {"--into", "FOLDERPATH", kFolderPath},
          {"--no-comments", "", "leave the comments out"},
          {"--no-subfolders", "", "with --favorites: only the folder itself"}}},
        {"export",
         "export FILE (--html OUT | --page OUT) [--from FOLDERPATH] [--no-comments]\n"
         "export FILE --favorites DIR [--delete-first] [--from FOLDERPATH] [--no-subfolders]\n"
         "export FILE --tpf OUT [--from FOLDERPATH]",
         "Writes bookmarks of the file to another file or folder.",
         {{"--html", "OUT", "a Netscape bookmark file (HTML)"},
          {"--page", "OUT", "a web page of links"},
          {"--favorites", "DIR", "a folder of Internet Shortcut (.url) files"},
          {"--delete-first", "", "with --favorites: empty DIR first"},
          {"--tpf", "OUT", "a .tpf file"},
          {"--from", "FOLDERPATH", kFolderPath},
          {"--no-comments", "", "leave the comments out"},
          {"--no-subfolders", "", "with --favorites: only the folder itself"}}},
        {"sync",
         "sync FILE DIR --ops N [--from FOLDERPATH]",
         "Synchronizes a folder of the file with a folder of Internet Shortcut files.",
         {{"--ops", "N",
           "the sum of: 1 copy to the shortcuts, 2 copy to the bookmarks, 4 delete "
           "shortcuts, 8 delete bookmarks, 16 no subfolders"},
          {"--from", "FOLDERPATH", kFolderPath}}},
        {"merge",
         "merge BASE OURS THEIRS --output FILE | merge FILE COPY",
         "Merges two versions of a bookmark file three-way: what each changed since BASE is "
         "kept. FILE COPY merges a copy (a sync service's conflict copy) into FILE over the "
         "version this machine kept of FILE.",
         {{"--output", "FILE", "where the merged file is written"}}},
        {"fetch",
         "fetch URL [--name|--description]",
         "Fetches a web page and prints its title and description.",
         {{"--name", "", "print only the title"},
          {"--description", "", "print only the description"}}},
        {"update-check",
         "update-check [--server URL]",
         "Asks the maker's server whether a newer version is out.",
         {{"--server", "URL", "ask this server instead"}}},
    };
    return commands;
}

// Searches the table linearly for an exact, case-sensitive match of the command word and returns a
// pointer into the static table. It returns nullptr when nothing matches, so "Dump" finds no
// command.
const Command* Find(const QString& name) {
    for (const Command& c : Commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// Scans in order and stops at whichever of "--" or "--help" comes first. For example, {"FILE",
// "--help"} gives true, while {"--", "--help"} gives false because the "--help" after "--" is an
// ordinary word. An empty list gives false.
bool Wanted(const QStringList& args) {
    for (const QString& a : args) {
        if (a == QLatin1String("--"))
            return false;
        if (a == QLatin1String("--help"))
            return true;
    }
    return false;
}

// Builds the top-level help: a fixed heading, the command list, the single --help option, then the
// environment variable and the exit codes.
QString ProgramText() {
    QString text =
        QStringLiteral("usage: tesselcli COMMAND ARGUMENTS...\n"
                       "       tesselcli COMMAND --help\n\n"
                       "Scripting access to Tessel's settings, bookmark files and web checks.\n\n"
                       "Commands:\n");
    // The name column is as wide as the longest command word: "update-check" has 12 characters, so
    // every name is padded to 14.
    int width = 0;
    for (const Command& c : Commands())
        width = std::max(width, int(qstrlen(c.name)));
    for (const Command& c : Commands())
        text += QStringLiteral("  ") + QString::fromLatin1(c.name).leftJustified(width + 2) +
                QString::fromUtf8(c.summary) + u'\n';
    // The --help row goes through OptionLines so that it has the same layout as a command's option
    // table.
    text +=
        QStringLiteral("\nOptions:\n") +
        OptionLines({{"--help", "", "this text, or with a command that command's help"}}) +
        QStringLiteral("\nEnvironment: TESSEL_PASSWORD_FILE names a file whose first line is the "
                       "master password of a protected bookmark file.\n"
                       "Exit codes: 0 done, 1 the work failed, 2 wrong arguments.\n"
                       "See tesselcli(1).\n");
    return text;
}

// Turns one command into its usage text, summary and option table.
QString CommandText(const Command& command) {
    QString text;
    // A synopsis with several forms gives several lines; import has three.
    const QStringList lines = QString::fromLatin1(command.synopsis).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += (i == 0 ? QStringLiteral("usage: ") : QStringLiteral("       ")) +
                QStringLiteral("tesselcli ") + lines[i] + u'\n';
    text += u'\n' + QString::fromUtf8(command.summary) + u'\n';
    // A command with no options, such as backup, gets no "Options:" heading at all.
    if (!command.options.empty())
        text += QStringLiteral("\nOptions:\n") + OptionLines(command.options);
    return text;
}

} // namespace CliHelp
