#pragma once

#include "ui/base/QzDialog.h"

class QCheckBox;

// "Import and Export Settings": "&Include comments", from and back to "ImportExport"/"Comments"
// (on by default). Shown before the Netscape and HTML exports.
class CImportExportSettingsDlg final : public CQzDialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 292;

    explicit CImportExportSettingsDlg(ISettingsStore* store, QWidget* parent = nullptr);

    bool IncludeComments() const;
    QCheckBox* CommentsBox() const { return m_comments; }

protected:
    bool Validate() override;

private:
    ISettingsStore* m_store;
    QCheckBox* m_comments = nullptr;
};
