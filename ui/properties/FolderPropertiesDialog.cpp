/*
 * Shows a modal window over one folder. The constructor fills a name box and a comment box from
 * the folder, and a label with its bookmark and subfolder counts. It keeps the highlight id in a
 * member that the highlight button and SetHighlightId change, and every change restyles the name
 * box through HighlightChoice. EditFolder runs the window; only after OK does Store copy the
 * edited fields back. Store writes them straight into the folder when the context has no document,
 * and otherwise builds an edit command that the document executes. The window keeps references to
 * the folder and the context, so both must outlive it.
 */
#include "ui/properties/FolderPropertiesDialog.h"

#include "ui/properties/HighlightChoice.h"

#include "common/StringTable.h"
#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"
#include "store/Folder.h"
#include "store/HighlightManager.h"
#include "ui/marks/HighlightLook.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// String table id of the contents line, formatted with the bookmark count and then the subfolder
// count.
constexpr int kContainsText = 255;
} // namespace

CFolderPropertiesDialog::CFolderPropertiesDialog(CFolder& folder, const CSheetContext& context,
                                                 QWidget* parent)
    : CDialog(kCaption, parent), m_folder(folder), m_context(context),
      m_name(new QLineEdit(folder.Name, this)), m_comment(new QPlainTextEdit(this)),
      m_highlightButton(new QPushButton(tr("&Highlight"), this)), m_contains(new QLabel(this)),
      m_highlight(folder.Highlight) {
    setObjectName(QStringLiteral("folderProperties"));
    setWindowTitle(StringTable::Text(kCaption));
    m_name->setAccessibleName(tr("Folder name"));
    m_comment->setPlainText(folder.Comment);
    m_comment->setAccessibleName(tr("Comment"));
    m_comment->setTabChangesFocus(true);
    m_highlightButton->setAccessibleName(tr("Highlight"));
    m_contains->setAccessibleName(tr("Contains"));
    m_contains->setText(
        StringTable::Format(kContainsText, {QString::number(folder.Bookmarks.size()),
                                            QString::number(folder.Folders.size())}));
    auto* form = new QFormLayout;
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("&Comment:"), m_comment);
    form->addRow(QString(), m_highlightButton);
    form->addRow(tr("Contains:"), m_contains);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFolderPropertiesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFolderPropertiesDialog::reject);
    connect(m_highlightButton, &QPushButton::clicked, this,
            &CFolderPropertiesDialog::ChooseHighlight);
    // Styles the name box for the folder's current highlight before the window is first shown.
    ApplyNameLook();
}

void CFolderPropertiesDialog::SetHighlightId(int id) {
    m_highlight = id;
    ApplyNameLook();
}

void CFolderPropertiesDialog::ApplyNameLook() {
    HighlightChoice::ShowInNameBox(m_name, m_context.Doc, m_highlight, *this);
}

void CFolderPropertiesDialog::ChooseHighlight() {
    if (const std::optional<int> id = HighlightChoice::Choose(m_highlightButton, m_context.Doc,
                                                              m_highlight, m_context.SendCommand))
        SetHighlightId(*id);
    ApplyNameLook(); // the styles may have been customized
}

void CFolderPropertiesDialog::Store() {
    // Starts from all of the folder's current fields, so any field this window does not edit is
    // written back unchanged.
    CFolderFields fields = CFolderFields::Of(m_folder);
    fields.Name = m_name->text();
    fields.Highlight = m_highlight;
    fields.Comment = m_comment->toPlainText();
    if (!m_context.Doc) {
        fields.ApplyTo(m_folder); // the tree redraws the folder's row
        return;
    }
    // The command's label takes the folder's name from before the edit, because the new name is
    // applied only when the command runs.
    auto edit =
        std::make_unique<CEditFoldersCommand>(QStringLiteral("Edit folder %1").arg(m_folder.Name));
    edit->Record(&m_folder, fields);
    m_context.Doc->Execute(std::move(edit));
}

bool CFolderPropertiesDialog::EditFolder(CFolder* folder, const CSheetContext& context,
                                         QWidget* parent) {
    // A null folder opens no window and reports the same result as Cancel.
    if (!folder)
        return false;
    CFolderPropertiesDialog dlg(*folder, context, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Store runs only after exec returns Accepted, so Cancel or closing the window leaves the
    // folder untouched.
    dlg.Store();
    return true;
}
