/*
 * Implements a read-only line edit that captures a key combination instead of text. Key presses
 * become a stored hotkey value through HotKeyMapping. While only modifiers are held, the text
 * shows them; key release, focus loss or a refused key bring back the text of the stored value.
 * Take stores a value and emits ValueChanged only when it differs, while SetValue stores without
 * emitting. The ShortcutOverride handling in event claims modified keys before the window's
 * shortcuts can, except those LeavesToWindow hands back.
 */
#include "ui/dialogs/HotKeyEdit.h"

#include "platform/HotKeyMapping.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// Keys that only modify; pressing one of these alone never forms a hotkey.
bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

} // namespace

CHotKeyEdit::CHotKeyEdit(QWidget* parent) : QLineEdit(parent) {
    // Read-only, with no context menu and no input method, so keys reach keyPressEvent instead of
    // editing or composing text.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusPolicy(Qt::StrongFocus);
    ShowValue();
}

QString CHotKeyEdit::DisplayText(int value) {
    return value == 0 ? QStringLiteral("None") : HotKeyMapping::HotkeyText(value);
}

void CHotKeyEdit::SetValue(int value) {
    m_value = value;
    ShowValue();
}

void CHotKeyEdit::ShowValue() {
    setText(DisplayText(m_value));
}

// Unlike SetValue, this is the user's change: the signal fires only when the value differs.
void CHotKeyEdit::Take(int value) {
    const bool changed = value != m_value;
    m_value = value;
    ShowValue();
    if (changed)
        Q_EMIT ValueChanged(value);
}

int CHotKeyEdit::ModifierBits(Qt::KeyboardModifiers modifiers) {
    // The Win key is no modifier of this control.
    return HotKeyMapping::ModifierBits(modifiers & ~Qt::MetaModifier);
}

bool CHotKeyEdit::LeavesToWindow(const QKeyEvent& event) const {
    return m_refuseOtherProgramsKeys &&
           HotKeyMapping::IsOtherProgramsKey(
               HotKeyMapping::ValueFromKeyCombination(event.keyCombination()));
}

// A Meta modifier is refused by every control; Alt only when m_refuseAlt is set; then the keys
// LeavesToWindow gives up.
bool CHotKeyEdit::Refuses(const QKeyEvent& event) const {
    const int bits = ModifierBits(event.modifiers());
    return (event.modifiers() & Qt::MetaModifier) ||
           (m_refuseAlt && (bits & HotKeyMapping::kModAlt)) || LeavesToWindow(event);
}

bool CHotKeyEdit::event(QEvent* event) {
    // Keys with modifiers belong to the control, not to the dialog's mnemonics and shortcuts;
    // the keys other programs need stay the window's where the control refuses them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl, Alt or Shift combinations are claimed; a bare key falls through, so the
        // window's plain shortcuts still work.
        if (!LeavesToWindow(*key) &&
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CHotKeyEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int bits = ModifierBits(mods);

    if (IsModifierKey(key)) {
        // While only modifiers are held the control shows them.
        setText(HotKeyMapping::ModifierText(bits));
        event->accept();
        return;
    }
    // Unmodified Escape and Enter go on to the dialog, and unmodified Backspace or Delete clear
    // the value to 0; other unmodified keys, such as F5, go on and can become a hotkey.
    if (bits == 0) {
        switch (key) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->ignore(); // the dialog's Cancel and OK
            return;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            Take(0);
            event->accept();
            return;
        default:
            break;
        }
    }
    // Accepted before the checks so refused or unmapped keys do not reach the parent either.
    event->accept();
    if (Refuses(*event)) {
        QApplication::beep();
        ShowValue();
        return;
    }
    const int value = HotKeyMapping::ValueFromKeyCombination(event->keyCombination());
    // A combination HotKeyMapping cannot map gives 0; the stored value stays and its text returns.
    if (value == 0) {
        ShowValue();
        return;
    }
    Take(value);
}

void CHotKeyEdit::keyReleaseEvent(QKeyEvent* event) {
    // Only modifier releases change the text; releasing the main key leaves the taken value shown.
    if (IsModifierKey(event->key())) {
        // Modifiers released without a key: back to the value.
        if (ModifierBits(event->modifiers()) == 0)
            ShowValue();
        else
            setText(HotKeyMapping::ModifierText(ModifierBits(event->modifiers())));
    }
    event->accept();
}

// Leaving the control drops any modifiers-only text.
void CHotKeyEdit::focusOutEvent(QFocusEvent* event) {
    ShowValue();
    QLineEdit::focusOutEvent(event);
}
