/*
 * Provides the bookmark property sheet, the modal properties window around it, and the adapter
 * used by the add-bookmark dialog. The sheet loads a bookmark into a CItemValues working copy and
 * shows it on four pages with RefreshControls. Validate pulls the page controls back into the
 * values, and StoreBookmark writes them out; when the bookmark has a document and a parent folder,
 * the write is a single undoable edit. The pages' modified flags are combined into
 * ModifiedChanged, which drives the dialog's Apply button. Secrets in the values are wiped on
 * reset, after each store and when the sheet is destroyed.
 */
#include "ui/properties/BookmarkSheet.h"

#include "common/StringTable.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"
#include "ui/properties/ItemPages.h"
#include "ui/seams/SignInControl.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// With no sign-in control the key is null.
const CBlowfish* SignedInKey(const CSheetContext& context) {
    return context.SignIn ? context.SignIn->SignedInKey() : nullptr;
}
constexpr int kNotesTab = 2;
// A title longer than this gets no notes mark.
constexpr int kMaxMarkedTitle = 30;
} // namespace

// --- CBookmarkSheet ---

CBookmarkSheet::CBookmarkSheet(CBookmark* bookmark, CSheetContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_tabs(new QTabWidget(this)),
      m_general(new CItemGeneralPage(m_context, m_tabs)),
      m_password(new CItemPasswordPage(m_context, m_tabs)),
      m_notes(new CItemNotesPage(m_context, m_tabs)),
      m_advanced(new CItemAdvancedPage(m_context, m_tabs)) {
    setObjectName(QStringLiteral("bookmarkSheet"));
    m_tabs->addTab(m_general, tr("General"));
    m_tabs->addTab(m_password, tr("Password"));
    m_tabs->addTab(m_notes, tr("Notes"));
    m_tabs->addTab(m_advanced, tr("Advanced"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    // The password page works on the same working values as the sheet, not on its own copy.
    m_password->SetValues(&m_values);
    // This lets the password page store the whole sheet, with the same steps as Apply.
    m_password->SetStoreHandler([this] {
        if (!m_bookmark || !Validate())
            return false;
        ClearModified();
        StoreBookmark(*m_bookmark);
        return true;
    });
    // Any page change asks every page again, so the signal carries the combined state of all four.
    for (CItemPage* page : Pages())
        connect(page, &CItemPage::ModifiedChanged, this,
                [this] { Q_EMIT ModifiedChanged(IsModified()); });
    LoadBookmark(bookmark);
}

CBookmarkSheet::~CBookmarkSheet() {
    m_values.WipeSecrets();
}

QList<CItemPage*> CBookmarkSheet::Pages() const {
    return {m_general, m_password, m_notes, m_advanced};
}

void CBookmarkSheet::ResetPages() {
    // Secrets are wiped before the values are replaced by defaults.
    m_values.WipeSecrets();
    m_values = CItemValues();
    m_bookmark = nullptr;
    m_password->SetBookmark(nullptr);
}

void CBookmarkSheet::LoadBookmark(CBookmark* bookmark) {
    ResetPages();
    m_bookmark = bookmark;
    if (bookmark) {
        // The values are read with the signed-in key, or with no key when nobody is signed in.
        m_values = LoadItemValues(*bookmark, SignedInKey(m_context));
        m_password->SetBookmark(bookmark);
    } else {
        // A new bookmark has no stored secrets to protect.
        m_values.SecretsLoaded = true;
    }
    RefreshControls();
    // Whatever filling the controls did, the freshly loaded state counts as unchanged.
    ClearModified();
}

void CBookmarkSheet::RefreshControls() {
    for (CItemPage* page : Pages())
        page->ToControls(m_values);
    UpdateNotesMark();
}

void CBookmarkSheet::UpdateNotesMark() {
    QString title = tr("Notes");
    // For example, "Notes" (5 characters) becomes "Notes!" when the notes are not empty.
    if (!m_values.Notes.isEmpty() && title.size() <= kMaxMarkedTitle)
        title += u'!';
    m_tabs->setTabText(kNotesTab, title);
}

bool CBookmarkSheet::Validate() {
    // The active page is read first, so the user stays on it if it refuses. A later page that
    // refuses is brought to the front. Pages read before the refusal have already written into
    // m_values.
    auto* active = qobject_cast<CItemPage*>(m_tabs->currentWidget());
    if (active && !active->FromControls(m_values))
        return false;
    for (CItemPage* page : Pages())
        if (page != active && !page->FromControls(m_values)) {
            m_tabs->setCurrentWidget(page);
            return false;
        }
    return true;
}

void CBookmarkSheet::ClearModified() {
    for (CItemPage* page : Pages())
        page->SetModified(false);
}

bool CBookmarkSheet::IsModified() const {
    for (const CItemPage* page : Pages())
        if (page->IsModified())
            return true;
    return false;
}

void CBookmarkSheet::StoreBookmark(CBookmark& bookmark) {
    // A copy: the change notice may load the sheet again while the values are written.
    CItemValues values = m_values;
    const CBlowfish* key = SignedInKey(m_context);
    // A bookmark without a document or a parent folder is written directly, with no undo step.
    if (m_context.Doc && bookmark.Parent) {
        // One edit of the history, made on a scratch copy and then applied to the bookmark.
        auto edit = std::make_unique<CEditBookmarksCommand>(EditNames::Properties(1));
        edit->RecordEdit(&bookmark,
                         [&](CBookmark& scratch) { StoreItemValues(values, scratch, key); });
        m_context.Doc->Execute(std::move(edit));
    } else {
        StoreItemValues(values, bookmark, key);
    }
    // Only the copy is wiped here; m_values keeps its secrets for further editing.
    values.WipeSecrets();
}

bool CBookmarkSheet::Apply() {
    if (!m_bookmark || !Validate())
        return false;
    // The modified flags are cleared before storing, matching the password page's store handler.
    ClearModified();
    StoreBookmark(*m_bookmark);
    return true;
}

// --- CBookmarkSheetDialog ---

CBookmarkSheetDialog::CBookmarkSheetDialog(CBookmark* bookmark, const CSheetContext& context,
                                           QWidget* parent)
    : CDialog(kCaption, parent), m_sheet(new CBookmarkSheet(bookmark, context, this)),
      m_buttons(new QDialogButtonBox(
          QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this)) {
    setObjectName(QStringLiteral("bookmarkProperties"));
    setWindowTitle(StringTable::Text(kCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet);
    layout->addWidget(m_buttons);
    QPushButton* apply = m_buttons->button(QDialogButtonBox::Apply);
    // Apply starts disabled and then follows the sheet's modified state.
    apply->setEnabled(false);
    connect(m_sheet, &CBookmarkSheet::ModifiedChanged, apply, &QPushButton::setEnabled);
    connect(apply, &QPushButton::clicked, m_sheet, &CBookmarkSheet::Apply);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CBookmarkSheetDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CBookmarkSheetDialog::reject);
}

bool CBookmarkSheetDialog::Validate() {
    return m_sheet->Validate();
}

bool CBookmarkSheetDialog::EditBookmark(CBookmark* bookmark, const CSheetContext& context,
                                        QWidget* parent) {
    if (!bookmark)
        return false;
    CBookmarkSheetDialog dlg(bookmark, context, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The values are stored only after OK. Cancel leaves the bookmark as it is, apart from
    // anything Apply already stored.
    dlg.Sheet()->StoreBookmark(*bookmark);
    return true;
}

// --- CAddBookmarkSheet ---

CAddBookmarkSheet::CAddBookmarkSheet(const CSheetContext& context, QWidget* parent)
    : m_sheet(new CBookmarkSheet(nullptr, context, parent)) {
    // URL edits are forwarded only once a callback has been set.
    QObject::connect(m_sheet->General(), &CItemGeneralPage::UrlEdited, m_sheet, [this] {
        if (m_urlChanged)
            m_urlChanged();
    });
}

CAddBookmarkSheet::~CAddBookmarkSheet() {
    // The sheet is deleted here only while it has no parent. After the dialog re-parents it, the
    // parent owns it, and the QPointer becomes null once the sheet is destroyed.
    if (m_sheet && !m_sheet->parent())
        delete m_sheet.data();
}

QWidget* CAddBookmarkSheet::Widget() {
    return m_sheet;
}

void CAddBookmarkSheet::ResetToNewBookmark() {
    m_sheet->LoadBookmark(nullptr);
}

void CAddBookmarkSheet::SetNameAndUrl(const QString& name, const QString& url) {
    // This writes straight into the working values and refreshes the controls; the modified flags
    // are left untouched.
    CItemValues& v = m_sheet->Values();
    v.Name = name;
    v.Url = url;
    m_sheet->RefreshControls();
}

QString CAddBookmarkSheet::Url() const {
    return m_sheet->General()->UrlBox()->text();
}

void CAddBookmarkSheet::RetrieveName() {
    m_sheet->General()->Retrieve(WebPageRetrieve::Name, true);
}

bool CAddBookmarkSheet::Store(CBookmark& bookmark) {
    // Nothing is written unless every page accepts its values.
    if (!m_sheet->Validate())
        return false;
    m_sheet->StoreBookmark(bookmark);
    return true;
}

void CAddBookmarkSheet::SetUrlChanged(std::function<void()> changed) {
    m_urlChanged = std::move(changed);
}

AddBookmarkSheetFactory MakeAddBookmarkSheetFactory(CSheetContext context) {
    // The context is copied into the factory, and each call builds a new sheet from it.
    return [context](QWidget* parent) -> std::unique_ptr<IAddBookmarkSheet> {
        return std::make_unique<CAddBookmarkSheet>(context, parent);
    };
}
