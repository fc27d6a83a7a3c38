#pragma once

#include "exchange/TextFileScan.h"
#include "ui/base/Dialog.h"

#include <memory>

class CQtNotifier;
class IFileChooser;
class IPrompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Import text file": the file with "&Browse...", the fetch choices, the destination folder,
// "&Start" and "St&op", the progress text and the list of addresses found; "Import" adds them
// to the folder. The scan runs on its own thread (CTextFileImport holds the logic); the
// dialog keeps its size, not its position.
class CImportTextFileDialog final : public CPersistDialog, public IImportTextFileView {
    Q_OBJECT
public:
    static constexpr int DialogId = 322;

    CImportTextFileDialog(CFolder* folder, IFileChooser* files, IPrompter& prompter,
                          ISettingsStore* store, CWebFetchOptions fetchOptions = {},
                          QWidget* parent = nullptr);
    ~CImportTextFileDialog() override;

    CTextFileImport& Logic() { return *m_logic; }

    // IImportTextFileView
    void SetStartEnabled(bool on) override;
    void SetStopEnabled(bool on) override;
    void SetImportEnabled(bool on) override;
    void SetProgressVisible(bool on) override;
    void ClearList() override;
    void AppendListLine(const QString& text, int icon) override;

    QListWidget* List() const { return m_list; }

protected:
    void done(int result) override;

private:
    void Start();

    IFileChooser* m_files;
    std::unique_ptr<CQtNotifier> m_notifier;
    std::unique_ptr<CTextFileImport> m_logic;
    QLineEdit* m_path = nullptr;
    QCheckBox* m_fetchTitle = nullptr;
    QCheckBox* m_fetchDescription = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_import = nullptr;
    QLabel* m_progress = nullptr;
    QListWidget* m_list = nullptr;
};
