#pragma once

#include <QLineEdit>

// A hotkey control: the user presses a key with any of Shift, Ctrl and Alt and the control
// shows and yields it as a stored hotkey value (modifier bits Alt 1, Ctrl 2, Shift 4 in the
// high 16 bits, the virtual-key code in the low 16 bits; 0 for none). Backspace or Delete
// alone empties it; Tab, Esc and Enter alone keep their dialog meaning. A control that refuses
// Alt keeps its value when a combination with Alt is pressed.
class CHotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CHotKeyEdit(QWidget* parent = nullptr);

    void SetValue(int value);
    int Value() const { return m_value; }

    void SetRefuseAlt(bool refuse) { m_refuseAlt = refuse; }
    bool RefusesAlt() const { return m_refuseAlt; }

    // "Ctrl + Shift + F1"; "None" for 0.
    static QString DisplayText(int value);

Q_SIGNALS:
    void ValueChanged(int value);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static int ModifierBits(Qt::KeyboardModifiers modifiers);
    void ShowValue();
    void Take(int value);

    int m_value = 0;
    bool m_refuseAlt = false;
};
