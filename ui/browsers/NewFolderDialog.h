#pragma once

#include "ui/base/Dialog.h"

class QLineEdit;

// "Create New Folder": asks for the name of a new folder. OK is enabled while the name has
// other characters than white space.
class CNewFolderDialog final : public CDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 174;
    explicit CNewFolderDialog(QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return m_name; }
    // The name taken by OK (trimmed).
    QString FolderName() const { return m_folderName; }

protected:
    bool Validate() override;

private:
    QLineEdit* m_name;
    QString m_folderName;
};
