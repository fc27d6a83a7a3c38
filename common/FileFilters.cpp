/*
 * Builds the Qt filter strings of the program's file choosers. Fixed filters are written out here.
 * The others come from numbered string-table texts in the Windows "Name|patterns|...||" form and
 * pass through FromDialogText, which pairs names with patterns and rewrites each pattern list
 * through QtPatterns.
 */
#include "common/FileFilters.h"

#include "common/StringTable.h"

#include <QStringList>

namespace {

constexpr int kHtmlText = 251;
constexpr int kOperaText = 252;
constexpr int kTpfText = 260;
constexpr int kTagListText = 342;

const QString kAllFiles = QStringLiteral("All Files (*)");

// The patterns of one Windows filter ("*.htm;*.html") as Qt wants them ("*.htm *.html").
QString QtPatterns(const QString& windowsPatterns) {
    QStringList out;
    // Example: " *.htm;*.html;*.htm" gives "*.htm *.html". Blanks are trimmed, duplicates dropped
    // and "*.*" becomes "*".
    for (QString pattern : windowsPatterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        pattern = pattern.trimmed();
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
        if (!pattern.isEmpty() && !out.contains(pattern))
            out << pattern;
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

QList<FileFilters::Id> FileFilters::All() {
    return {Id::Document, Id::DocumentOnly, Id::Html,    Id::BrowserFiles, Id::Opera,
            Id::Tpf,      Id::TagList,      Id::Backups, Id::Pdf,          Id::AllFiles};
}

QString FileFilters::FromDialogText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read as name/pattern pairs. "A|*.a|B|*.b||" splits into six parts; the last pair
    // is two empty strings and is skipped because its name is empty.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString patterns = QtPatterns(parts[i + 1]);
        if (name.isEmpty() || patterns.isEmpty())
            continue;
        // The name's own list of patterns is replaced by the one Qt reads.
        const qsizetype open = name.lastIndexOf(QLatin1Char('('));
        // Example: "Name (*.a;*.b)" is cut to "Name" and then written as "Name (*.a *.b)". A name
        // not ending in ')' keeps its full text.
        if (open >= 0 && name.endsWith(QLatin1Char(')')))
            name = name.left(open).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

QString FileFilters::Filter(Id id) {
    switch (id) {
    case Id::Document:
        return QStringLiteral("Tessel Files (*.tsb);;") + kAllFiles;
    case Id::DocumentOnly:
        return QStringLiteral("Tessel Files (*.tsb)");
    case Id::Html:
        return FromDialogText(StringTable::Text(kHtmlText));
    case Id::BrowserFiles:
        return FromDialogText(StringTable::Text(kHtmlText)) +
               QStringLiteral(";;Browser bookmark stores (Bookmarks places.sqlite);;") + kAllFiles;
    case Id::Opera:
        return FromDialogText(StringTable::Text(kOperaText));
    case Id::Tpf:
        return FromDialogText(StringTable::Text(kTpfText));
    case Id::TagList:
        return FromDialogText(StringTable::Text(kTagListText));
    case Id::Backups:
        return QStringLiteral("Backup Files (*.BAK*);;") + kAllFiles;
    case Id::Pdf:
        return QStringLiteral("PDF Files (*.pdf)");
    case Id::AllFiles:
        return kAllFiles;
    }
    // Reached only for a value outside the enumerators listed in the switch.
    return kAllFiles;
}
