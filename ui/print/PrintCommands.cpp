/*
 * Connects a window's print and page-setup commands to the print dialog, the page setup dialog and
 * the list printer. PrintCommand opens CPrintDialog with the stored range and saves the range if
 * the user changed it. It then configures a high-resolution printer from the dialog and passes it
 * to PrintRange. The dialog's own buttons call back into PageSetupCommand and Preview. PrintRange
 * reads the options fresh on every call, so page-setup changes made while the dialog is open reach
 * both the preview and the final print.
 */
#include "ui/print/PrintCommands.h"

#include "app/OptionsSheet.h"
#include "store/BookmarkDocument.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/dialogs/OptionsContext.h"
#include "ui/dialogs/OptionsSubDialogs.h"
#include "ui/panes/FolderTree.h"
#include "ui/print/BookmarkPrinter.h"
#include "ui/print/PrintDialog.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

CPrintCommands::CPrintCommands(CWindowContext& frame) : QObject(frame.Widget()), m_window(frame) {
    setObjectName(QStringLiteral("printCommands"));
    CActionCollection& a = frame.Actions();
    a.SetHandler(Print, [this] { PrintCommand(); });
    a.SetHandler(PageSetup, [this] { PageSetupCommand(); });
}

bool CPrintCommands::PageSetupCommand(QWidget* parent) {
    COptionsSheet* options = m_window.Services().Options;
    if (!options)
        return false;
    // The dialog edits a copy, so Cancel leaves the options untouched; after OK only the seven
    // print fields are copied back and saved.
    COptionsValues values = *options;
    COptionsDialogContext context;
    context.store = m_window.Services().Store;
    context.prompter = m_window.Services().Prompter;
    COptionsPageSetupDialog dialog(values, context, parent ? parent : m_window.Widget());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options->PrnMarginL = values.PrnMarginL;
    options->PrnMarginT = values.PrnMarginT;
    options->PrnMarginR = values.PrnMarginR;
    options->PrnMarginB = values.PrnMarginB;
    options->PrnTemplate = values.PrnTemplate;
    options->PrnFontName = values.PrnFontName;
    options->PrnFontSize = values.PrnFontSize;
    options->Save();
    return true;
}

bool CPrintCommands::PrintRange(QPrinter& printer, int range) {
    const COptionsSheet* options = m_window.Services().Options;
    // Without an options sheet, printing uses the default setup and sorts folders by name.
    const CPrintSetup setup = options ? CPrintSetup::From(*options) : CPrintSetup();
    const bool byName = options ? options->FolderAutoSortByName : true;
    const CBookmarkDocument& doc = m_window.Document();
    const QList<CBookmark*> bookmarks =
        BookmarksToPrint(doc, m_window.FolderTree()->SelectedFolder(), range, byName);
    return PrintBookmarkList(printer, bookmarks, setup, doc.Title(), m_window.Services().SiteIcons);
}

void CPrintCommands::Preview(int range, QWidget* parent) {
    // The preview printer uses screen resolution; the real job in PrintCommand uses high
    // resolution.
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintPreviewDialog preview(&printer, parent ? parent : m_window.Widget());
    preview.setObjectName(QStringLiteral("printPreview"));
    // Each time the preview asks for pages, the list is walked and printed again, using the range
    // fixed when Preview was called.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, range](QPrinter* p) { PrintRange(*p, range); });
    preview.exec();
}

bool CPrintCommands::PrintCommand() {
    COptionsSheet* options = m_window.Services().Options;
    CPrintDialog dialog(options ? options->PrnRange : PrintRange::FolderOnly,
                        m_window.Services().Files, m_window.Widget());
    dialog.SetPageSetup([this](QWidget* parent) { PageSetupCommand(parent); });
    // Preview uses the range selected in the dialog at the moment of the click, not the stored
    // one.
    dialog.SetPreview([this, &dialog](QWidget* parent) { Preview(dialog.Range(), parent); });
    // The outcome is read from result() afterwards, so a test hook that closes the dialog is
    // handled the same way as the user.
    RunDialog(dialog, m_hook);
    if (dialog.result() != QDialog::Accepted)
        return false;
    const int range = dialog.Range();
    // The options are saved only when the range actually differs from the stored one.
    if (options && options->PrnRange != range) {
        options->PrnRange = range;
        options->Save();
    }
    QPrinter printer(QPrinter::HighResolution);
    // Configure must run before printing, because it chooses the PDF file or the system printer,
    // the copies and the collation.
    dialog.Configure(printer);
    return PrintRange(printer, range);
}
