#pragma once

#include <QLineEdit>

// A hotkey control: the user presses a key with any of Shift, Ctrl and Alt and the control
// shows and yields it as a stored hotkey value (modifier bits Alt 1, Ctrl 2, Shift 4 in the
// high 16 bits, the virtual-key code in the low 16 bits; 0 for none). Backspace or Delete
// alone empties it; Tab, Esc and Enter alone keep their dialog meaning. A control that refuses
// Alt keeps its value when a combination with Alt is pressed. A control that refuses the keys
// other programs need (HotKeyMapping::IsOtherProgramsKey) keeps its value for them and leaves
// them to its window, so that a button's Alt+N still presses the button.
class CHotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CHotKeyEdit(QWidget* parent = nullptr);

    void SetValue(int value);
    int Value() const { return m_value; }

    void SetRefuseAlt(bool refuse) { m_refuseAlt = refuse; }
    bool RefusesAlt() const { return m_refuseAlt; }
    void SetRefuseOtherProgramsKeys(bool refuse) { m_refuseOtherProgramsKeys = refuse; }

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
    // Whether this control refuses the key of the event: it keeps its value.
    bool Refuses(const QKeyEvent& event) const;
    // Whether the key of the event is one other programs need and this control refuses: the
    // window's mnemonics and shortcuts have it.
    bool LeavesToWindow(const QKeyEvent& event) const;
    void ShowValue();
    void Take(int value);

    int m_value = 0;
    bool m_refuseAlt = false;
    bool m_refuseOtherProgramsKeys = false;
};
