#pragma once

#include "ui/base/Dialog.h"
#include "ui/properties/SheetContext.h"

#include <boost/signals2/connection.hpp>

class CBookmark;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Password List": every bookmark of the document with a user name or a password, the password
// in clear text. It opens only after the master password was typed again, and closes when the
// user is signed out. Properties edits a row's bookmark; Copy puts its password on the
// clipboard, which is cleared again after the delay.
class CPasswordListDialog final : public CPersistDialog {
    Q_OBJECT
public:
    // Column ids.
    enum Column { Name, Url, UserName, Password, Description, Comment, Folder, ColumnCount };

    CPasswordListDialog(const CSheetContext& context, QWidget* parent = nullptr);
    ~CPasswordListDialog() override;

    // The command "Reveal passwords...": asks for the master password, shows the list, and
    // afterwards signs out again unless the user was signed in before. False when the sign-in
    // was cancelled (nothing shown).
    static bool Reveal(const CSheetContext& context, QWidget* parent);

    // Fills the list from the document's URL index.
    void Fill();
    QTreeWidget* List() const { return m_list; }
    CBookmark* BookmarkOfRow(int row) const;
    // Rewrites the row of a bookmark (after the sheet stored it).
    void WriteRow(QTreeWidgetItem* row, CBookmark* bookmark);
    // A header click: the same column flips its direction, another column becomes the sort.
    void SortBy(int column);
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_ascending[m_sortColumn]; }

    // "&Properties..." on the selected row.
    void EditSelected();
    // "&Copy password" of the selected row.
    void CopySelectedPassword();
    // The sign-in state said the user signed out: the list closes.
    void OnSignedOut();

private:
    void Sort();
    void WipeRows();

    CSheetContext m_context;
    QTreeWidget* m_list;
    QPushButton* m_properties;
    QPushButton* m_copy;
    int m_sortColumn = 0;
    bool m_ascending[ColumnCount] = {true, true, true, true, true, true, true};
    boost::signals2::scoped_connection m_signInWatch;
};
