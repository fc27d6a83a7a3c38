/*
 * Returns the fixed texts that the help and version switches print in place of a start. The
 * version line is built at compile time by pasting the TESSEL_VERSION string literal into the
 * text.
 */
#include "app/CommandLineHelp.h"

#ifndef TESSEL_VERSION
// Defined empty so that a build without the macro still compiles; the version line is then only
// the program's name and a newline.
#define TESSEL_VERSION ""
#endif

namespace CommandLineHelp {

// "--help" works as well as "-help" because ParseParam drops a second leading dash, and "-h" is
// accepted only with "-", because "h" is not in the list of "/" switch names.
QString Usage() {
    return QStringLiteral(
        "Usage: tesselbox [SWITCH...] [FILE]\n"
        "\n"
        "Tessel's window: opens FILE, else the most recently used bookmark file. When Tessel\n"
        "already runs, the command goes to the running window and this start ends.\n"
        "\n"
        "Switches begin with - or /; letter case does not matter.\n"
        "  -open              open FILE in the running window\n"
        "  -addbookmark       add a bookmark for the page of the active web browser\n"
        "  -addclipboard      add the bookmarks on the clipboard\n"
        "  -addurls LIST      add bookmarks for the pages of LIST: URL and title in turn,\n"
        "                     separated by commas\n"
        "  -addurlsinput      as -addurls, with LIST read from standard input\n"
        "  -siteiconsinput    with -addurls: file descriptor 3 holds the pages' site icons\n"
        "  -hotkey ACTION     run the action of a hot key in the running window\n"
        "  -show              restore the window if it is minimized\n"
        "  -newinstance       start a further instance even when one is running\n"
        "  -exit              close every running instance\n"
        "  -h, --help         show this help and exit\n"
        "  --version          show the version and exit\n"
        "\n"
        "See tesselbox(1) for more.\n");
}

QString Version() {
    return QStringLiteral("tesselbox (Tessel) " TESSEL_VERSION "\n");
}

} // namespace CommandLineHelp
