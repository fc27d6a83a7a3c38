/*
 * Builds and runs the desktop file dialogs. Each public Choose method passes its mode to Choose,
 * and Choose has BuildDialog set up a QFileDialog from the mode, title, filter and starting path.
 * The virtual Run then shows that dialog modally and returns the first selected path. The dialog
 * lives in a unique_ptr for the one call, so no state carries over between questions except the
 * parent window.
 */
#include "ui/seams/QtFileChooser.h"

#include <QFileInfo>
#include <QRegularExpression>

QString CQtFileChooser::DefaultSuffix(const QString& filter) {
    // Only the text before the first ";;" counts, so "A (*.a);;All Files (*)" is read as "A
    // (*.a)".
    const QString first = filter.section(QStringLiteral(";;"), 0, 0);
    // Matches one parenthesised "*.ext" pattern only; "(*.htm *.html)" or "(*)" gives no match,
    // and then no default suffix is set.
    static const QRegularExpression single(QStringLiteral(R"(\(\s*\*\.([A-Za-z0-9_]+)\s*\))"));
    const QRegularExpressionMatch m = single.match(first);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString CQtFileChooser::DefaultTitle(Mode mode) {
    switch (mode) {
    case Mode::Open:
        return QStringLiteral("Open");
    case Mode::Save:
        return QStringLiteral("Save As");
    case Mode::Folder:
        return QStringLiteral("Select Folder");
    }
    return QString();
}

std::unique_ptr<QFileDialog> CQtFileChooser::BuildDialog(Mode mode, const QString& title,
                                                         const QString& filter,
                                                         const QString& initialPath,
                                                         QWidget* parent) {
    auto dialog =
        std::make_unique<QFileDialog>(parent, title.isEmpty() ? DefaultTitle(mode) : title);
    switch (mode) {
    case Mode::Open:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case Mode::Save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
        dialog->setDefaultSuffix(DefaultSuffix(filter));
        break;
    case Mode::Folder:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    // Folder dialogs list only directories, so no name filter is set for them.
    if (mode != Mode::Folder && !filter.isEmpty())
        dialog->setNameFilter(filter);
    if (!initialPath.isEmpty()) {
        const QFileInfo info(initialPath);
        // A folder path opens the dialog inside that folder. A file path, including one that does
        // not exist yet (isDir is false for it), opens the file's folder and preselects its name:
        // "/home/a/x.tsb" opens "/home/a" with "x.tsb" filled in.
        if (info.isDir()) {
            dialog->setDirectory(info.absoluteFilePath());
        } else {
            dialog->setDirectory(info.absolutePath());
            if (mode != Mode::Folder)
                dialog->selectFile(info.fileName());
        }
    }
    return dialog;
}

std::optional<QString> CQtFileChooser::Run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog with an empty selection counts as cancelled, so callers get either a
    // non-empty path or nullopt.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

std::optional<QString> CQtFileChooser::Choose(Mode mode, const QString& title,
                                              const QString& filter, const QString& initialPath) {
    // m_parent is a QPointer, so a parent window that has been deleted arrives here as null.
    std::unique_ptr<QFileDialog> dialog = BuildDialog(mode, title, filter, initialPath, m_parent);
    return Run(*dialog);
}

std::optional<QString> CQtFileChooser::ChooseOpenFile(const QString& title, const QString& filter,
                                                      const QString& initialPath) {
    return Choose(Mode::Open, title, filter, initialPath);
}

std::optional<QString> CQtFileChooser::ChooseSaveFile(const QString& title, const QString& filter,
                                                      const QString& initialPath) {
    return Choose(Mode::Save, title, filter, initialPath);
}

std::optional<QString> CQtFileChooser::ChooseFolder(const QString& title,
                                                    const QString& initialFolder) {
    return Choose(Mode::Folder, title, QString(), initialFolder);
}
