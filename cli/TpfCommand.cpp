/*
 * Imports and exports TPF files through CTpfExchange, which works over the document's tags and
 * highlight styles. Both commands parse with CExchangeArgs and then call PrepareModel, which opens
 * the file (claiming it for writing on import), requires tags and highlights, and resolves the
 * folder. Import saves what it read even after an unexpected format and then reports failure;
 * export prints its counts after writing.
 */
#include "cli/TpfCommand.h"

#include "cli/FolderPath.h"
#include "common/StringTable.h"
#include "exchange/Tpf.h"
#include "store/Folder.h"

#include <QTextStream>

namespace {

// A command that may write the file back claims it first (write).
bool PrepareModel(const CCliIo& io, const QString& file, const QString& folderPath,
                  CCliDocument& model, CFolder*& folder, bool write) {
    // `write` chooses OpenForWriting, which import needs before WriteBack.
    if (!(write ? io.OpenForWriting(file, CliOpen::Existing, model)
                : io.Open(file, CliOpen::Existing, model)))
        return false;
    // CTpfExchange is built from both, so a document lacking either is refused before they are
    // dereferenced.
    if (!model.Tags || !model.Highlights) {
        io.Fail(QStringLiteral("%1 has no tags or highlight styles").arg(file));
        return false;
    }
    folder = ResolveFolderPath(model.Root(), folderPath);
    if (!folder) {
        io.Fail(QStringLiteral("no folder %1 in %2").arg(folderPath, file));
        return false;
    }
    return true;
}

} // namespace

int RunTpfImport(const QStringList& args, const CCliIo& io) {
    CExchangeArgs a;
    QString error;
    // --tpf and --into take values and --no-comments takes none. --tpf is required, and any
    // positional word besides FILE is refused. A parse error is appended in parentheses.
    if (!a.Parse(args, {"--tpf", "--into"}, {"--no-comments"}, error) || !a.Has("--tpf") ||
        !a.Positional.isEmpty()) {
        *io.Err << "usage: import FILE --tpf IN [--into FOLDERPATH] [--force]"
                << (error.isEmpty() ? QString() : QStringLiteral(" (") + error + ")") << Qt::endl;
        return ExchangeExit::Usage;
    }
    CCliDocument model;
    CFolder* folder = nullptr;
    if (!PrepareModel(io, a.File, a.Value("--into"), model, folder, true))
        return ExchangeExit::Usage;
    CTpfExchange tpf(*model.Tags, *model.Highlights);
    const CTpfExchange::Result result = tpf.ImportProprietaryFile(folder, a.Value("--tpf"));
    // Only CannotOpen stops before saving.
    if (result == CTpfExchange::Result::CannotOpen) {
        *io.Err << "Cannot open " << a.Value("--tpf") << Qt::endl;
        return ExchangeExit::Failed;
    }
    *io.Out << "read "
            << StringTable::Count(tpf.ImportedBookmarks(), QStringLiteral("bookmark"),
                                  QStringLiteral("bookmarks"))
            << ", new folders " << tpf.CreatedFolders() << Qt::endl;
    // An unexpected format still prints the counts, adds the warning and saves what was read, then
    // exits Failed.
    if (result == CTpfExchange::Result::UnexpectedFormat)
        *io.Err << StringTable::Text(CTpfExchange::UnexpectedFormatMessage) << Qt::endl;
    // A failed save gives Failed whatever the import result was.
    if (!io.WriteBack(a.File))
        return ExchangeExit::Failed;
    return result == CTpfExchange::Result::Ok ? ExchangeExit::Ok : ExchangeExit::Failed;
}

int RunTpfExport(const QStringList& args, const CCliIo& io) {
    CExchangeArgs a;
    QString error;
    if (!a.Parse(args, {"--tpf", "--from"}, {"--no-comments"}, error) || !a.Has("--tpf") ||
        !a.Positional.isEmpty()) {
        *io.Err << "usage: export FILE --tpf OUT [--from FOLDERPATH]"
                << (error.isEmpty() ? QString() : QStringLiteral(" (") + error + ")") << Qt::endl;
        return ExchangeExit::Usage;
    }
    CCliDocument model;
    CFolder* folder = nullptr;
    if (!PrepareModel(io, a.File, a.Value("--from"), model, folder, false))
        return ExchangeExit::Usage;
    CTpfExchange tpf(*model.Tags, *model.Highlights);
    // Any result other than Ok is reported as "Cannot write".
    if (tpf.ExportProprietaryFile(folder, a.Value("--tpf")) != CTpfExchange::Result::Ok) {
        *io.Err << "Cannot write " << a.Value("--tpf") << Qt::endl;
        return ExchangeExit::Failed;
    }
    *io.Out << "wrote "
            << StringTable::Count(folder->CountBookmarks(), QStringLiteral("bookmark"),
                                  QStringLiteral("bookmarks"))
            << " in "
            << StringTable::Count(folder->CountFolders(), QStringLiteral("folder"),
                                  QStringLiteral("folders"))
            << " to " << a.Value("--tpf") << Qt::endl;
    return ExchangeExit::Ok;
}
