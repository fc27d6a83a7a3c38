#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class CPortablePathResolver;
class IBrowserEnvironment;
class IFileChooser;
class IPrompter;
class ISettingsStore;
class QWidget;

// What the Options dialog and its sub-dialogs need from the program besides the values.
struct COptionsDialogContext {
    bool portable = false;
    // Resolves and stores the backup folder and browser locations; nullptr: paths are used
    // and kept as typed.
    const CPortablePathResolver* resolver = nullptr;
    // Keeps the dialog's rectangle; nullptr: not kept.
    ISettingsStore* store = nullptr;
    // Messages; nullptr: message boxes.
    IPrompter* prompter = nullptr;
    // Folder and program choosers; nullptr: the file dialogs.
    IFileChooser* fileChooser = nullptr;
    // The Search page's "Clear all search history"; the button is disabled without it.
    std::function<void()> clearSearchHistory;
    // Where the Browser page finds the desktop's default browser and xdg-open; nullptr: no
    // default browser is detected (and its location is not checked).
    const IBrowserEnvironment* browserEnvironment = nullptr;
    // How the hot keys reach the program (IHotKeys::Way), and the program's path for the
    // commands that run a hot key action from the desktop's own shortcut settings; the Hotkey
    // page shows both.
    QString hotKeyWay;
    QString programPath;
    // How the typed user names and passwords reach the windows (IKeySink::Way); the Hotkey page
    // shows it.
    QString keyTypingWay;
    // The print font chooser; nullptr: the font dialog. Answers nothing when cancelled.
    std::function<std::optional<QFont>(const QFont& current, QWidget* parent)> chooseFont;
    // The "Browser Sync" page (the pairs of folders kept the same as a browser's); none: no page.
    std::function<QWidget*(QWidget* parent)> browserSyncPage;
};
