#pragma once

#include "ui/base/Dialog.h"

#include <functional>

class IFileChooser;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QSpinBox;

// "Print": the printer (the system's printers and a PDF file), "Number of &copies:",
// "C&ollate", the "Print range" group, "Page setup..." and a print preview. It starts with
// the stored range and gives the chosen one back after OK; Configure sets up a printer from
// the choices.
class CPrintDialog final : public CDialog {
    Q_OBJECT
public:
    static constexpr int kResourceId = 194;

    CPrintDialog(int range, IFileChooser* files, QWidget* parent = nullptr);

    int Range() const;
    void SetRange(int range);
    // The PDF file entry of the printer list, with the file to write.
    void ChoosePdfFile(const QString& path);
    // Points the printer at the chosen printer or file, with copies and collation.
    void Configure(QPrinter& printer) const;

    // "Page setup..." and "Pre&view..." run these.
    void SetPageSetup(std::function<void(QWidget*)> run) { m_pageSetup = std::move(run); }
    void SetPreview(std::function<void(QWidget*)> run) { m_preview = std::move(run); }

    QComboBox* Printers() const { return m_printers; }
    QLineEdit* PdfPath() const { return m_pdfPath; }

protected:
    bool Validate() override;

private:
    bool IsPdf() const;
    void UpdatePdfRow();

    IFileChooser* m_files;
    QComboBox* m_printers;
    QLineEdit* m_pdfPath;
    QSpinBox* m_copies;
    QCheckBox* m_collate;
    QRadioButton* m_ranges[3];
    std::function<void(QWidget*)> m_pageSetup;
    std::function<void(QWidget*)> m_preview;
};
