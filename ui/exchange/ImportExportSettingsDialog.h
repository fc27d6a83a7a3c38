#pragma once

#include "ui/base/Dialog.h"

class QCheckBox;

// "Import and Export Settings": "&Include comments", from and back to "ImportExport"/"Comments"
// (on by default). Shown before the Netscape and HTML exports.
class CImportExportSettingsDialog final : public CDialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 292;

    explicit CImportExportSettingsDialog(ISettingsStore* store, QWidget* parent = nullptr);

    bool IncludeComments() const;
    QCheckBox* CommentsBox() const { return m_comments; }

protected:
    bool Validate() override;

private:
    ISettingsStore* m_store;
    QCheckBox* m_comments = nullptr;
};
