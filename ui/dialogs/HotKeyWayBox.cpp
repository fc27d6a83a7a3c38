/*
 * Fills a group box that lists the hotkey transport in use and an optional line on how typed names
 * and passwords are sent. For each entry of kRows it adds a label and a read-only line holding the
 * command that runs that action, built by HotKeyActions::CommandLine from the program path, so it
 * can be copied into a desktop shortcut.
 */
#include "ui/dialogs/HotKeyWayBox.h"

#include "app/HotKeyActions.h"
#include "app/OptionsSheet.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

struct Row {
    int id;
    const char* label;
};

// One row per action in display order; each label ends with a colon, which the accessible name
// drops.
constexpr Row kRows[] = {
    {Hotkey::AddBookmark, "Add the page of the active browser:"},
    {Hotkey::AddBookmarkClipboard, "Add a bookmark from the clipboard:"},
    {Hotkey::MainWindow, "Show or hide the main window:"},
    {Hotkey::User, "Type the user name:"},
    {Hotkey::Password, "Type the password:"},
    {Hotkey::Custom, "Type the custom text:"},
};

} // namespace

CHotKeyWayBox::CHotKeyWayBox(const QString& way, const QString& program, const QString& typingWay,
                             QWidget* parent)
    : QGroupBox(QStringLiteral("How the hotkeys reach Tessel"), parent) {
    setObjectName(QStringLiteral("HotkeyWay"));
    auto* grid = new QGridLayout(this);
    auto* wayLabel = new QLabel(
        QStringLiteral("In use: %1.").arg(way.isEmpty() ? QStringLiteral("unknown") : way), this);
    wayLabel->setObjectName(QStringLiteral("HotkeyWayInUse"));
    wayLabel->setWordWrap(true);
    grid->addWidget(wayLabel, 0, 0, 1, 2);
    // Counts grid rows: the typing line, when present, pushes the note and every command down one
    // row.
    int line = 1;
    if (!typingWay.isEmpty()) {
        auto* typing = new QLabel(
            QStringLiteral("User names and passwords are typed through %1.").arg(typingWay), this);
        typing->setObjectName(QStringLiteral("KeyTypingWay"));
        typing->setWordWrap(true);
        grid->addWidget(typing, line++, 0, 1, 2);
    }
    auto* note = new QLabel(QStringLiteral("A keyboard shortcut of the desktop can run each action "
                                           "with these commands:"),
                            this);
    note->setWordWrap(true);
    grid->addWidget(note, line++, 0, 1, 2);
    for (const Row& row : kRows) {
        auto* command = new QLineEdit(HotKeyActions::CommandLine(program, row.id), this);
        command->setReadOnly(true);
        command->setObjectName(QStringLiteral("HotkeyCommand_") + HotKeyActions::NameOf(row.id));
        const QString label = QString::fromLatin1(row.label);
        // chopped(1) removes the trailing colon, so "Type the password:" gives "Command: Type the
        // password".
        command->setAccessibleName(QStringLiteral("Command: ") + label.chopped(1));
        auto* text = new QLabel(label, this);
        text->setBuddy(command);
        grid->addWidget(text, line, 0);
        grid->addWidget(command, line, 1);
        ++line;
    }
    // The command column takes the spare width.
    grid->setColumnStretch(1, 1);
}
