#pragma once

#include "Desk.h"
#include "ShownWindow.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace programs {

// Drives the real tesselbox window with the keyboard (XTest) as a user would, and reads what it
// shows through the probe plugin's report file.
class KeyboardWindow {
public:
    KeyboardWindow(Desk& desk, unsigned long window, QString probe)
        : m_desk(desk), m_window(window), m_probe(std::move(probe)) {}

    static constexpr std::uint32_t Tab = 0xff09, Home = 0xff50, End = 0xff57, Down = 0xff54,
                                   Right = 0xff53, Delete = 0xffff, Menu = 0xff67, Return = 0xff0d,
                                   Escape = 0xff1b, F2 = 0xffbf, Control = 0xffe3, Shift = 0xffe1;

    // Gives the window the input focus (again: without a window manager a closed dialog leaves
    // it nowhere).
    bool Focus();
    // Presses the keys together and gives the program a moment.
    void Press(std::initializer_list<std::uint32_t> keys);
    // Types text of Latin letters, digits and spaces key by key.
    void Type(const QString& text);
    Shown Now() const;
    // Waits until the window shows what the test wants; what it showed last either way.
    Shown WaitShown(const std::function<bool(const Shown&)>& wanted, int timeoutMs = 10000) const;
    // Moves the keyboard focus with Tab (Shift+Tab to the tree) until the pane ("tree", "list")
    // has it.
    bool FocusPane(const QString& pane);
    // Selects the list's row of that name with Home and Down.
    bool SelectRow(const QString& name);
    // Selects the folder of that name in the tree with Home, Right (opening folders) and Down.
    bool SelectFolder(const QString& name);
    // Answers a question the window asks, if one comes up within waitMs, with Return.
    void AnswerQuestion(int waitMs = 1500);
    // Renames the selected row (F2, the new name, Return).
    void RenameSelected(const QString& name);
    // The full report file, for failure messages.
    std::string Report() const;

private:
    Desk& m_desk;
    unsigned long m_window;
    QString m_probe;
};

} // namespace programs
