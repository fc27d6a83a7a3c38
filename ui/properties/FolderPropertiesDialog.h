#pragma once

#include "ui/base/Dialog.h"
#include "ui/properties/SheetContext.h"

class CFolder;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Folder Properties": a folder's name, highlight and comment, and what it contains. OK writes
// them into the folder and marks the document modified.
class CFolderPropertiesDialog final : public CDialog {
    Q_OBJECT
public:
    static constexpr int kCaption = 190;

    CFolderPropertiesDialog(CFolder& folder, const CSheetContext& context,
                            QWidget* parent = nullptr);

    // Runs the window; on OK the values are written. True after OK.
    static bool EditFolder(CFolder* folder, const CSheetContext& context, QWidget* parent);

    QLineEdit* NameBox() const { return m_name; }
    QPlainTextEdit* CommentBox() const { return m_comment; }
    QLabel* ContainsText() const { return m_contains; }
    int HighlightId() const { return m_highlight; }
    void SetHighlightId(int id);
    // Writes the values into the folder.
    void Store();

private:
    void ChooseHighlight();
    void ApplyNameLook();

    CFolder& m_folder;
    const CSheetContext& m_context;
    QLineEdit* m_name;
    QPlainTextEdit* m_comment;
    QPushButton* m_highlightButton;
    QLabel* m_contains;
    int m_highlight;
};
