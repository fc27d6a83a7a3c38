/*
 * Lists each bookmark of the document that has a user name or a readable password, one QTreeWidget
 * row each. The bookmark's pointer is kept in column 0 under kBookmarkRole, so that editing and
 * copying can find it again. Passwords are decoded with the signed-in key only as long as a row, a
 * comparison or a copy needs them, then passed to WipeText. The sort column and each column's
 * direction come from the "PWLDlg" section and are written back, with the column widths, when the
 * dialog is destroyed. A sign-in watch closes the dialog once no key is left.
 */
#include "ui/passwords/PasswordListDialog.h"

#include "app/SettingsStore.h"
#include "common/StringTable.h"
#include "security/Blowfish.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/BookmarkUrls.h"
#include "ui/properties/BookmarkSheet.h"
#include "ui/properties/ItemValues.h"
#include "ui/seams/SecretClipboard.h"
#include "ui/seams/SignInControl.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kColumnTitles = 283;
constexpr int kBookmarkRole = Qt::UserRole + 1;

// The bookmark a row shows (none for no row).
CBookmark* BookmarkOf(const QTreeWidgetItem* row) {
    // WriteRow stores the pointer as void*; a row without it gives null.
    return row ? static_cast<CBookmark*>(row->data(0, kBookmarkRole).value<void*>()) : nullptr;
}
const QString kSection = QStringLiteral("PWLDlg");
constexpr int kWidths[CPasswordListDialog::ColumnCount] = {150, 190, 90, 90, 200, 200, 300};

const CBlowfish* Key(const CSheetContext& c) {
    // There is no key without a sign-in control.
    return c.SignIn ? c.SignIn->SignedInKey() : nullptr;
}

// The decoded password when the bookmark's level allows it now; empty otherwise.
QString DecodedPassword(const CBookmark& b, const CBlowfish* key) {
    QString text;
    // Level 0 decodes with a default-constructed CBlowfish. Any other level needs the signed-in
    // key, so with Security 1 and no key the result is empty.
    if (b.Security == 0 || key) {
        static const CBlowfish unkeyed;
        b.DecodeField(b.PasswordData, key ? key : &unkeyed, text);
    }
    return text;
}

// Rows compare by their bookmarks' fields, the passwords decoded only for the comparison.
class CPasswordRow final : public QTreeWidgetItem {
public:
    CPasswordRow(const CSheetContext& context, CPasswordListDialog& dlg)
        : m_context(context), m_dlg(dlg) {}
    // Compares by the dialog's m_sortColumn, which Sort sets before it calls sortItems.
    bool operator<(const QTreeWidgetItem& other) const override {
        const CBookmark* a = BookmarkOf(this);
        const CBookmark* b = BookmarkOf(&other);
        const int column = m_dlg.SortColumn();
        // A row without a bookmark never compares less.
        if (!a || !b)
            return false;
        if (column == CPasswordListDialog::Password) {
            // The password column decodes both passwords for this comparison alone and wipes them
            // afterwards; the other columns compare the row texts with CompareText.
            QString pa = DecodedPassword(*a, Key(m_context));
            QString pb = DecodedPassword(*b, Key(m_context));
            const bool less = CBookmark::CompareText(pa, pb) < 0;
            WipeText(pa);
            WipeText(pb);
            return less;
        }
        return CBookmark::CompareText(text(column), other.text(column)) < 0;
    }

private:
    // These reference the dialog's own context and the dialog itself, which owns the list and its
    // rows.
    const CSheetContext& m_context;
    CPasswordListDialog& m_dlg;
};

} // namespace

CPasswordListDialog::CPasswordListDialog(const CSheetContext& context, QWidget* parent)
    : CPersistDialog(0, kSection, context.Store, parent), m_context(context),
      m_list(new QTreeWidget(this)), m_properties(new QPushButton(tr("&Properties..."), this)),
      m_copy(new QPushButton(tr("Copy pass&word"), this)) {
    setObjectName(QStringLiteral("passwordList"));
    setWindowTitle(tr("Password List"));
    m_list->setObjectName(QStringLiteral("passwordRows"));
    m_list->setAccessibleName(tr("Bookmarks with log-on details"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels(StringTable::Text(kColumnTitles).split(u'\n'));
    for (int c = 0; c < ColumnCount; ++c)
        m_list->setColumnWidth(c, kWidths[c]);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(true);
    if (m_context.Store) {
        // A stored column outside 0 to ColumnCount-1 falls back to Name.
        const int stored =
            m_context.Store->ReadInt(kSection, QStringLiteral("SortCol")).value_or(0);
        m_sortColumn = stored >= 0 && stored < ColumnCount ? stored : 0;
        for (int c = 0; c < ColumnCount; ++c) {
            // Keys are "C", the column in upper-case hex, then "flg", so column 4 gives "C4flg".
            // Bit 0x2 set means ascending, and a missing key keeps the default ascending.
            const QString hex = QString::number(c, 16).toUpper();
            const auto flags =
                m_context.Store->ReadInt(kSection, QStringLiteral("C%1flg").arg(hex));
            if (flags)
                m_ascending[c] = (*flags & 0x2) != 0;
        }
    }
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &CPasswordListDialog::SortBy);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CPasswordListDialog::EditSelected);
    connect(m_properties, &QPushButton::clicked, this, &CPasswordListDialog::EditSelected);
    connect(m_copy, &QPushButton::clicked, this, &CPasswordListDialog::CopySelectedPassword);
    auto* close = new QDialogButtonBox(this);
    close->addButton(tr("Close"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(close, &QDialogButtonBox::accepted, this, &CPasswordListDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_properties);
    buttons->addWidget(m_copy);
    buttons->addWidget(close);
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_list, 1);
    top->addLayout(buttons);
    resize(750, 360);

    // A sign-out anywhere closes the list (looked at once the code that signed out is done).
    if (m_context.SignIn)
        m_signInWatch = m_context.SignIn->WatchState([this] {
            // Queued so the key is checked after the code that changed the state returns; with the
            // dialog as context, the call is dropped if the dialog is already gone.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!Key(m_context))
                        OnSignedOut();
                },
                Qt::QueuedConnection);
        });
    Fill();
}

CPasswordListDialog::~CPasswordListDialog() {
    if (m_context.Store) {
        // Written back the way the constructor reads them: 1 | 2 = 3 for an ascending column, 1
        // for a descending one; the widths go under "C<hex>cx".
        m_context.Store->WriteInt(kSection, QStringLiteral("SortCol"), m_sortColumn);
        for (int c = 0; c < ColumnCount; ++c) {
            const QString hex = QString::number(c, 16).toUpper();
            m_context.Store->WriteInt(kSection, QStringLiteral("C%1cx").arg(hex),
                                      m_list->columnWidth(c));
            m_context.Store->WriteInt(kSection, QStringLiteral("C%1flg").arg(hex),
                                      1 | (m_ascending[c] ? 2 : 0));
        }
    }
    // The rows are wiped last, after the widths were read from the list.
    WipeRows();
}

void CPasswordListDialog::WipeRows() {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setText(Password, QString(32, QChar(0)));
    m_list->clear();
}

bool CPasswordListDialog::Reveal(const CSheetContext& context, QWidget* parent) {
    if (!context.SignIn || !context.Doc)
        return false;
    // Remembered so that a sign-in made only for this command is undone afterwards.
    const bool signedInBefore = Key(context) != nullptr;
    // The master password is asked for every time, signed in or not.
    if (!context.SignIn->SignIn(parent) || !Key(context))
        return false;
    {
        // The dialog lives in its own block so that it is destroyed, with its settings written and
        // its rows wiped, before SignOut. Its watch is disconnected by then, so it does not react
        // to that sign-out.
        CPasswordListDialog dlg(context, parent);
        dlg.exec();
    }
    if (!signedInBefore && Key(context))
        context.SignIn->SignOut();
    return true;
}

void CPasswordListDialog::Fill() {
    // Old rows are wiped first, so Fill can be called again to reload the list.
    WipeRows();
    if (!m_context.Doc)
        return;
    const CBlowfish* key = Key(m_context);
    for (const CBookmarkUrls::Array& bookmarks : m_context.Doc->Urls()) {
        for (CBookmark* b : bookmarks) {
            QString password = DecodedPassword(*b, key);
            // A password the current key cannot decode counts as empty, so while signed out a
            // secured bookmark is listed only if it has a user name.
            const bool listed = !b->UserName.isEmpty() || !password.isEmpty();
            WipeText(password);
            if (!listed)
                continue;
            auto* row = new CPasswordRow(m_context, *this);
            WriteRow(row, b);
            m_list->addTopLevelItem(row);
        }
    }
    // Sorted by the stored column and direction; then the first row becomes current, so Properties
    // and Copy have a target.
    Sort();
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

CBookmark* CPasswordListDialog::BookmarkOfRow(int row) const {
    return BookmarkOf(m_list->topLevelItem(row));
}

void CPasswordListDialog::WriteRow(QTreeWidgetItem* row, CBookmark* b) {
    row->setData(0, kBookmarkRole, QVariant::fromValue<void*>(b));
    row->setText(Name, b->Name);
    row->setText(Url, b->Url());
    row->setText(UserName, b->UserName);
    // The decoded password is shown in clear text in its column; the local copy is wiped once the
    // text is set.
    QString password = DecodedPassword(*b, Key(m_context));
    row->setText(Password, password);
    WipeText(password);
    row->setText(Description, b->Description);
    row->setText(Comment, b->Comment);
    row->setText(Folder, b->FolderPath());
}

void CPasswordListDialog::SortBy(int column) {
    if (column < 0 || column >= ColumnCount)
        return;
    // A click on the sort column flips its direction; another column becomes the sort in the
    // direction it last had. With Name ascending, a click on Name gives Name descending, and a
    // click on Url then sorts by Url in its own stored direction.
    if (column == m_sortColumn)
        m_ascending[column] = !m_ascending[column];
    else
        m_sortColumn = column;
    Sort();
}

void CPasswordListDialog::Sort() {
    const Qt::SortOrder order =
        m_ascending[m_sortColumn] ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_list->sortItems(m_sortColumn, order);
    // The header's indicator follows the new column and order.
    m_list->header()->setSortIndicator(m_sortColumn, order);
}

void CPasswordListDialog::EditSelected() {
    QTreeWidgetItem* row = m_list->currentItem();
    CBookmark* b = BookmarkOf(row);
    // Nothing happens without a current row that holds a bookmark.
    if (!b)
        return;
    CBookmarkSheetDialog::EditBookmark(b, m_context, this);
    // Apply inside the sheet stores too: the row is rewritten whatever the answer.
    WriteRow(row, b);
}

void CPasswordListDialog::CopySelectedPassword() {
    const CBookmark* b = BookmarkOf(m_list->currentItem());
    if (!b)
        return;
    // The password is decoded anew from the bookmark, not taken from the row text, and wiped after
    // copying.
    QString password = DecodedPassword(*b, Key(m_context));
    CSecretClipboard::Instance().Copy(password);
    WipeText(password);
}

void CPasswordListDialog::OnSignedOut() {
    // Disconnected first, so later state changes queue no more calls; accept runs only while the
    // dialog is shown.
    m_signInWatch.disconnect();
    if (isVisible())
        accept();
}
