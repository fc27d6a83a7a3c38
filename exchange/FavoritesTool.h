#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CHighlightMgr;
class CRodoRuveFolder;
class CTagMgr;
class QTextStream;

// What a loaded bookmark file gives the exchange commands of tesselcli: the root folder and the
// document's tag list and highlight styles. Owner keeps whatever holds them alive.
struct CExchangeModel {
    CRodoRuveFolder* Root = nullptr;
    CTagMgr* Tags = nullptr;
    CHighlightMgr* Highlights = nullptr;
    std::shared_ptr<void> Owner;
};

// Reading and writing the bookmark file belong to the caller: load fills the model (false with
// a message on failure); save writes it back through the safe save.
using LoadBookmarkFileFn =
    std::function<bool(const QString& file, CExchangeModel& model, QString& error)>;
using SaveBookmarkFileFn =
    std::function<bool(const QString& file, const CExchangeModel& model, QString& error)>;

struct CExchangeIo {
    LoadBookmarkFileFn Load;
    SaveBookmarkFileFn Save;
    QTextStream* Out = nullptr;
    QTextStream* Err = nullptr;
};

// Exit codes of the commands.
namespace ExchangeExit {
constexpr int Ok = 0;
constexpr int Failed = 1; // the work failed in part or whole (a message says what)
constexpr int Usage = 2;  // wrong arguments, unknown folder path, unreadable bookmark file
} // namespace ExchangeExit

// A folder by its path below the root: names separated by "/", compared without regard to
// case; leading "/" and the root's own name as first part are allowed. Null when a name is
// not found. An empty path is the root.
CRodoRuveFolder* FindFolderByPath(CRodoRuveFolder* root, const QString& path);

// tesselcli import FILE --favorites DIR [--into FOLDERPATH] [--no-subfolders]
// `args` are the words after "import". Prints how many bookmarks were added and updated.
int RunFavoritesImport(const QStringList& args, const CExchangeIo& io);
// tesselcli export FILE --favorites DIR [--delete-first] [--from FOLDERPATH] [--no-subfolders]
// Prints how many shortcut files were written and each bookmark that could not be.
int RunFavoritesExport(const QStringList& args, const CExchangeIo& io);
// tesselcli sync FILE DIR --ops N [--from FOLDERPATH]
// N has the bits of "Sync"/"Ops" (decimal or 0x hexadecimal). Saves when bookmarks changed.
int RunSync(const QStringList& args, const CExchangeIo& io);

// Options after FILE: "--name value" pairs and bare switches. False (with a message) for an
// unknown option or a missing value.
struct CExchangeArgs {
    QString File;
    QStringList Positional;
    QMap<QString, QString> Values;
    QStringList Switches;
    bool Parse(const QStringList& args, const QStringList& valueOptions,
               const QStringList& switchOptions, QString& error);
    QString Value(const QString& name) const { return Values.value(name); }
    bool Has(const QString& name) const { return Values.contains(name) || Switches.contains(name); }
};
