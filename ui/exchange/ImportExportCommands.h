#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class CWindowContext;
class CFolder;

// The import and export commands of the File menu (into or from the root folder) and of the
// folder tree's "Import here" / "Export from here" menus (the folder the tree's command
// applies to): Netscape files and the browsers' own stores, HTML pages, favorites folders and
// their synchronization, Opera files, text files, the stock set and the proprietary format.
// After an import that changed the tree the views are rebuilt and the document is marked
// modified.
class CImportExportCommands final : public QObject {
    Q_OBJECT
public:
    explicit CImportExportCommands(CWindowContext& frame);

    // Each command for a target folder (the root for the File menu's forms). The booleans say
    // whether something was imported or written.
    bool ImportNetscapeFiles(CFolder* folder);
    bool ExportNetscape(CFolder* folder, bool htmlPage);
    bool ImportFavorites(CFolder* folder);
    bool ExportFavorites(CFolder* folder, bool intoOwnDirectory);
    bool Synchronize(CFolder* selected);
    bool ImportOpera(CFolder* folder);
    bool ImportTextFile(CFolder* folder);
    bool ImportStockSet();
    bool ExportProprietary(CFolder* folder);
    bool ImportProprietary(CFolder* folder);

    // "Import Netscape/Mozilla Bookmark Files" with the files found: the ticked files and the
    // "include comments" choice, nothing when cancelled.
    std::optional<std::pair<QStringList, bool>> ChooseBookmarkFiles();

    // Reads the chosen files into the folder, each by its kind and into a new subfolder named
    // after its source ("Firefox (default-release) 2026-12-13"); a file that cannot be read is
    // reported and imports nothing. Returns how many files were read.
    int ImportFiles(CFolder* folder, const QStringList& files, bool includeComments);

    // What the last ImportFiles brought in.
    struct SImportReport {
        int Files = 0;
        int Bookmarks = 0;
        int Folders = 0;         // below the new folders
        QStringList FolderNames; // of the new folders, in order
        CFolder* Last = nullptr;
    };
    const SImportReport& LastImport() const { return m_lastImport; }
    // "Imported 12 bookmarks and 3 folders into "Firefox (default-release) 2026-12-13"."
    static QString ImportReportText(const SImportReport& report);
    // Selects the last new folder in the folder tree and says in the status bar what arrived.
    void ShowLastImport();
    // The day the new folders are named after (tests give their own).
    void SetToday(std::function<QDate()> today) { m_today = std::move(today); }

    // Where the bookmark files are looked for (tests give their own list) and the folder that
    // holds "stock.dat".
    void SetFileFinder(std::function<QStringList()> finder) { m_findFiles = std::move(finder); }
    QStringList FoundFiles() const { return m_findFiles ? m_findFiles() : QStringList(); }
    void SetProgramFolder(const QString& folder) { m_programFolder = folder; }

private:
    void Register();
    CFolder* Root() const;
    CFolder* TreeFolder() const;
    void TreeChanged();

    CWindowContext& m_window;
    std::function<QStringList()> m_findFiles;
    std::function<QDate()> m_today;
    SImportReport m_lastImport;
    QString m_programFolder;
};
