#pragma once

#include "common/FileChooser.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

// The file and folder dialogs of the desktop program.
class CQtFileChooser : public IFileChooser {
public:
    enum class Mode { Open, Save, Folder };

    explicit CQtFileChooser(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }

    std::optional<QString> ChooseOpenFile(const QString& title, const QString& filter,
                                          const QString& initialPath) override;
    std::optional<QString> ChooseSaveFile(const QString& title, const QString& filter,
                                          const QString& initialPath) override;
    std::optional<QString> ChooseFolder(const QString& title,
                                        const QString& initialFolder) override;

    // The configured dialog, not yet shown. Open wants an existing file; Save asks before
    // overwriting and adds the extension of the first filter ("*.tsb") to a name without one;
    // Folder wants an existing folder. initialPath may name a file or a folder; an empty title
    // gives DefaultTitle(mode).
    static std::unique_ptr<QFileDialog> BuildDialog(Mode mode, const QString& title,
                                                    const QString& filter,
                                                    const QString& initialPath,
                                                    QWidget* parent = nullptr);
    // The title of a dialog the caller gave none: "Open", "Save As", "Select Folder".
    static QString DefaultTitle(Mode mode);
    // "tsb" for "Tessel Files (*.tsb);;All Files (*)"; empty when the first filter has no
    // single extension.
    static QString DefaultSuffix(const QString& filter);

protected:
    // Shows the dialog modally; the chosen path, or nothing when cancelled.
    virtual std::optional<QString> Run(QFileDialog& dialog);

private:
    std::optional<QString> Choose(Mode mode, const QString& title, const QString& filter,
                                  const QString& initialPath);

    QPointer<QWidget> m_parent;
};
