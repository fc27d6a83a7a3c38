#pragma once

#include <QString>
#include <optional>

// The file and folder dialogs, as the core needs them.
class IFileChooser {
public:
    virtual ~IFileChooser() = default;

    // filter uses the form "Tessel Files (*.tsb);;All Files (*)".
    virtual std::optional<QString> ChooseOpenFile(const QString& title, const QString& filter,
                                                  const QString& initialPath) = 0;
    virtual std::optional<QString> ChooseSaveFile(const QString& title, const QString& filter,
                                                  const QString& initialPath) = 0;
    virtual std::optional<QString> ChooseFolder(const QString& title,
                                                const QString& initialFolder) = 0;
};
