#include "ui/print/PrintCommands.h"

#include "app/OptionsSheet.h"
#include "store/RodoRuveDoc.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/dialogs/OptionsContext.h"
#include "ui/dialogs/OptionsSubDialogs.h"
#include "ui/panes/LeftView.h"
#include "ui/print/BookmarkPrinter.h"
#include "ui/print/PrintDlg.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

CPrintCommands::CPrintCommands(CWindowContext& frame) : QObject(frame.Widget()), m_frame(frame) {
    setObjectName(QStringLiteral("printCommands"));
    CActionCollection& a = frame.Actions();
    a.SetHandler(Print, [this] { PrintCommand(); });
    a.SetHandler(PageSetup, [this] { PageSetupCommand(); });
}

bool CPrintCommands::PageSetupCommand(QWidget* parent) {
    COptionsSheet* options = m_frame.Services().Options;
    if (!options)
        return false;
    COptionsValues values = *options;
    COptionsDialogContext context;
    context.store = m_frame.Services().Store;
    context.prompter = m_frame.Services().Prompter;
    COptionsPageSetupDlg dialog(values, context, parent ? parent : m_frame.Widget());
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
    const COptionsSheet* options = m_frame.Services().Options;
    const CPrintSetup setup = options ? CPrintSetup::From(*options) : CPrintSetup();
    const bool byName = options ? options->FolderAutoSortByName : true;
    const CRodoRuveDoc& doc = m_frame.Document();
    const QList<CRodoRuveItem*> bookmarks =
        BookmarksToPrint(doc, m_frame.LeftView()->SelectedFolder(), range, byName);
    return PrintBookmarkList(printer, bookmarks, setup, doc.Title(), m_frame.Services().SiteIcons);
}

void CPrintCommands::Preview(int range, QWidget* parent) {
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintPreviewDialog preview(&printer, parent ? parent : m_frame.Widget());
    preview.setObjectName(QStringLiteral("printPreview"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, range](QPrinter* p) { PrintRange(*p, range); });
    preview.exec();
}

bool CPrintCommands::PrintCommand() {
    COptionsSheet* options = m_frame.Services().Options;
    CPrintDlg dialog(options ? options->PrnRange : PrintRange::FolderOnly, m_frame.Services().Files,
                     m_frame.Widget());
    dialog.SetPageSetup([this](QWidget* parent) { PageSetupCommand(parent); });
    dialog.SetPreview([this, &dialog](QWidget* parent) { Preview(dialog.Range(), parent); });
    RunQzDialog(dialog, m_hook);
    if (dialog.result() != QDialog::Accepted)
        return false;
    const int range = dialog.Range();
    if (options && options->PrnRange != range) {
        options->PrnRange = range;
        options->Save();
    }
    QPrinter printer(QPrinter::HighResolution);
    dialog.Configure(printer);
    return PrintRange(printer, range);
}
