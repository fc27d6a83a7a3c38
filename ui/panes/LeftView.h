#pragma once

#include <QTreeView>

class CRodoRuveDoc;
class CRodoRuveFolder;

// Stand-in until the folder tree model lands.
class CLeftView : public QTreeView {
    Q_OBJECT
public:
    explicit CLeftView(QWidget* parent = nullptr) : QTreeView(parent) {}
    void SetDocument(CRodoRuveDoc* doc) { m_doc = doc; }
    CRodoRuveFolder* SelectedFolder() const { return nullptr; }
    void ApplyZoom(int) {}

Q_SIGNALS:
    void FolderSelected(CRodoRuveFolder* folder);

private:
    CRodoRuveDoc* m_doc = nullptr;
};
