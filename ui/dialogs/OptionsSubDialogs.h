#pragma once

#include "ui/base/Dialog.h"
#include "ui/dialogs/OptionsContext.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
struct COptionsValues;

// The three dialogs of the Options dialog's General page. Each shows its part of the values
// it is given and writes them back only on OK (after checking them); Cancel changes nothing.

// "Confirmations": the questions asked before deleting, moving and opening many bookmarks.
class COptionsConfirmDialog : public CDialog {
    Q_OBJECT
public:
    COptionsConfirmDialog(COptionsValues& values, const COptionsDialogContext& context,
                          QWidget* parent = nullptr);

protected:
    bool Validate() override;

private:
    COptionsValues& m_values;
    const COptionsDialogContext& m_context;
    QCheckBox* m_delFolder;
    QCheckBox* m_delBookmark;
    QCheckBox* m_moveFolder;
    QCheckBox* m_moveBookmark;
    QCheckBox* m_bigOpen;
    QLineEdit* m_bigOpenValue;
};

// "Auto-save & Backup": automatic saving, compression and the backup rotation.
class COptionsBackupDialog : public CDialog {
    Q_OBJECT
public:
    COptionsBackupDialog(COptionsValues& values, const COptionsDialogContext& context,
                         QWidget* parent = nullptr);

protected:
    bool Validate() override;

private:
    void UpdateEnabled();
    void Browse();

    COptionsValues& m_values;
    const COptionsDialogContext& m_context;
    QCheckBox* m_autoSave;
    QLineEdit* m_autoSaveMins;
    QCheckBox* m_saveOnExit;
    QComboBox* m_compression;
    QCheckBox* m_backupOnExit;
    QCheckBox* m_backupOnAutoSave;
    QLineEdit* m_maxBackups;
    QRadioButton* m_besideFile;
    QRadioButton* m_toFolder;
    QLineEdit* m_folder;
    QPushButton* m_browse;
};

// "Page Setup": margins, the template printed for each bookmark and the print font.
class COptionsPageSetupDialog : public CDialog {
    Q_OBJECT
public:
    static constexpr int kResourceId = 193;
    static constexpr int kMinFontSize = 4;
    static constexpr int kMaxFontSize = 24;

    COptionsPageSetupDialog(COptionsValues& values, const COptionsDialogContext& context,
                            QWidget* parent = nullptr);

protected:
    bool Validate() override;

private:
    void ChooseFont();
    void ShowFont();

    COptionsValues& m_values;
    const COptionsDialogContext& m_context;
    QLineEdit* m_margins[4];
    QPlainTextEdit* m_template;
    QLineEdit* m_fontName;
    QLineEdit* m_fontSize;
    QString m_chosenFontName;
    int m_chosenFontSize = 10;
};
