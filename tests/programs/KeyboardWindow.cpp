/*
 * Drives the program's window with key chords through the Desk and reads its state from the
 * probe's report file. Press restores lost focus before each chord. The pane, row and folder
 * helpers alternate key presses with WaitShown polls, and give up after a fixed number of tries.
 */
#include "KeyboardWindow.h"

#include "Waiting.h"

#include <QFile>
#include <QThread>

namespace programs {

bool KeyboardWindow::Focus() {
    return m_desk.FocusOn(m_window);
}

void KeyboardWindow::Press(std::initializer_list<std::uint32_t> keys) {
    // Focus on no window (none, or the pointer's root): the window takes it again.
    if (const xcb_window_t focus = m_desk.Focus(); focus == XCB_NONE || focus == 1)
        Focus();
    m_desk.keys.Chord(keys);
    QThread::msleep(150);
}

// Each character is sent as its code, which is its X keysym for Latin letters, digits and space.
// For example, "T" is sent as Shift with "t".
void KeyboardWindow::Type(const QString& text) {
    for (const QChar c : text) {
        // A capital letter is its small letter's key with Shift.
        if (c.isUpper())
            m_desk.keys.Chord({Shift, std::uint32_t(c.toLower().unicode())});
        else
            m_desk.keys.Chord({std::uint32_t(c.unicode())});
        QThread::msleep(30);
    }
}

Shown KeyboardWindow::Now() const {
    return ReadShown(m_probe);
}

// The lambda stores every read, so s is the last state shown even when the wait times out.
Shown KeyboardWindow::WaitShown(const std::function<bool(const Shown&)>& wanted,
                                int timeoutMs) const {
    Shown s;
    WaitFor(
        [&] {
            s = Now();
            return wanted(s);
        },
        timeoutMs);
    return s;
}

bool KeyboardWindow::FocusPane(const QString& pane) {
    // The probe names the focused widget's class.
    const bool tree = pane == QLatin1String("tree");
    const QString widget = tree ? QStringLiteral("CFolderTree") : QStringLiteral("CBookmarkList");
    if (Now().focus.isEmpty())
        Focus();
    // At most six steps are tried. Shift+Tab moves toward the tree and Tab toward the list, each
    // followed by up to 1 s for the focus to show.
    for (int i = 0; i < 6; ++i) {
        if (Now().focus == widget)
            return true;
        if (tree)
            Press({Shift, Tab});
        else
            Press({Tab});
        WaitFor([&] { return Now().focus == widget; }, 1000);
    }
    return Now().focus == widget;
}

bool KeyboardWindow::SelectRow(const QString& name) {
    Press({Home});
    // From the first row, up to 30 rows are tried, each given 600 ms to show as the only selected
    // row.
    for (int i = 0; i < 30; ++i) {
        if (WaitShown([&](const Shown& s) { return s.selected == QStringList{name}; }, 600)
                .selected == QStringList{name})
            return true;
        Press({Down});
    }
    return false;
}

bool KeyboardWindow::SelectFolder(const QString& name) {
    Press({Home});
    for (int i = 0; i < 30; ++i) {
        // Right opens a closed folder so its children are reached by the following Down. The
        // folder is checked again after Right, since Right may also select a child.
        if (WaitShown([&](const Shown& s) { return s.folder == name; }, 600).folder == name)
            return true;
        Press({Right});
        if (WaitShown([&](const Shown& s) { return s.folder == name; }, 300).folder == name)
            return true;
        Press({Down});
    }
    return false;
}

void KeyboardWindow::AnswerQuestion(int waitMs) {
    // When no question comes within waitMs, no key is pressed.
    if (WaitShown([](const Shown& s) { return !s.modal.isEmpty(); }, waitMs).modal.isEmpty())
        return;
    Press({Return});
    WaitShown([](const Shown& s) { return s.modal.isEmpty(); });
    // Focus is restored because the closed dialog leaves it on no window.
    Focus();
}

void KeyboardWindow::RenameSelected(const QString& name) {
    Press({F2});
    QThread::msleep(300);
    Type(name); // the editor starts with the old name selected
    Press({Return});
}

std::string KeyboardWindow::Report() const {
    QFile f(m_probe);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

} // namespace programs
