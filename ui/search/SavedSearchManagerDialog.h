#pragma once

#include "ui/base/Dialog.h"
#include "ui/search/FindSettingsDialog.h"

class CBookmarkDocument;
class CSavedSearchItem;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Customize Saved Searches": the document's saved searches as rows of name, search text and
// scope, sorted by name; Add, Edit (the default button), Rename, Delete and Close. Adding and
// editing go through the Find Settings dialog; every change marks the document modified. It
// keeps its size under "Settings"/"QzPersistDlg298".
class CSavedSearchManagerDialog : public CPersistDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 298;

    CSavedSearchManagerDialog(CBookmarkDocument& doc, const CFindSettingsServices& services,
                              QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    // The saved search of a row.
    CSavedSearchItem* SearchOf(const QTreeWidgetItem* row) const;

    // The buttons' commands.
    void Add();
    void Edit();
    void Rename();
    void Delete();

protected:
    void OnFirstShow() override;

private:
    QTreeWidgetItem* AddRow(const CSavedSearchItem& search);
    void ShowRow(QTreeWidgetItem* row, const CSavedSearchItem& search);
    void SelectRow(QTreeWidgetItem* row);
    void OnItemChanged(QTreeWidgetItem* row, int column);
    void FitColumns();
    // The Find Settings dialog on the criteria; false for Cancel.
    bool EditCriteria(CBookmarkFinder& finder);

    CBookmarkDocument& m_doc;
    CFindSettingsServices m_services;
    QTreeWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_rename;
    QPushButton* m_delete;
    int m_filling = 0;
};
