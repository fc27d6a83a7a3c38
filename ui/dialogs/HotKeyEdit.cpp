#include "ui/dialogs/HotKeyEdit.h"

#include "app/OptionsSheet.h"
#include "ui/dialogs/VirtualKeys.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

QString ModifierText(int bits) {
    QString text;
    if (bits & Hotkey::ModWin)
        text += QStringLiteral("Win + ");
    if (bits & Hotkey::ModControl)
        text += QStringLiteral("Ctrl + ");
    if (bits & Hotkey::ModShift)
        text += QStringLiteral("Shift + ");
    if (bits & Hotkey::ModAlt)
        text += QStringLiteral("Alt + ");
    return text;
}

} // namespace

CHotKeyEdit::CHotKeyEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusPolicy(Qt::StrongFocus);
    ShowValue();
}

QString CHotKeyEdit::DisplayText(int value) {
    if (value == 0)
        return QStringLiteral("None");
    return ModifierText(Hotkey::Modifiers(value)) + VirtualKeys::Name(Hotkey::VirtualKey(value));
}

void CHotKeyEdit::SetValue(int value) {
    m_value = value;
    ShowValue();
}

void CHotKeyEdit::ShowValue() {
    setText(DisplayText(m_value));
}

void CHotKeyEdit::Take(int value) {
    const bool changed = value != m_value;
    m_value = value;
    ShowValue();
    if (changed)
        Q_EMIT ValueChanged(value);
}

int CHotKeyEdit::ModifierBits(Qt::KeyboardModifiers modifiers) {
    int bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= Hotkey::ModShift;
    if (modifiers & Qt::ControlModifier)
        bits |= Hotkey::ModControl;
    if (modifiers & Qt::AltModifier)
        bits |= Hotkey::ModAlt;
    return bits;
}

bool CHotKeyEdit::event(QEvent* event) {
    // Keys with modifiers belong to the control, not to the dialog's mnemonics and shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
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
        setText(ModifierText(bits));
        event->accept();
        return;
    }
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
    event->accept();
    if (mods & Qt::MetaModifier) {
        QApplication::beep();
        ShowValue();
        return;
    }
    if (m_refuseAlt && (bits & Hotkey::ModAlt)) {
        QApplication::beep();
        ShowValue();
        return;
    }
    const int vk = VirtualKeys::FromQtKey(key, mods);
    if (vk == 0) {
        ShowValue();
        return;
    }
    Take(Hotkey::Make(bits, vk));
}

void CHotKeyEdit::keyReleaseEvent(QKeyEvent* event) {
    if (IsModifierKey(event->key())) {
        // Modifiers released without a key: back to the value.
        if (ModifierBits(event->modifiers()) == 0)
            ShowValue();
        else
            setText(ModifierText(ModifierBits(event->modifiers())));
    }
    event->accept();
}

void CHotKeyEdit::focusOutEvent(QFocusEvent* event) {
    ShowValue();
    QLineEdit::focusOutEvent(event);
}
