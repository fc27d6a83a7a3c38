#pragma once

#include "common/KeyboardInput.h"
#include "platform/X11Connection.h"

#include <cstdint>
#include <span>
#include <vector>

// Synthetic keystrokes on X11: XTest fake key events, which the server gives the window with
// the input focus.
//
// A character is looked up in the server's keyboard mapping: the keycode that has its keysym
// in the first column is pressed alone, one that has it in the second column with Shift. A
// character the layout lacks is typed through a spare keycode (one without any keysym) that is
// given the character's keysym for the moment; the spare keycodes are put back to no keysym at
// the end of the text, after a short pause that lets the receiving program read the changed
// mapping first. Key state (held modifiers) comes from the server's keymap.
class CX11KeySink final : public IKeySink {
public:
    // How long the receiver is given before remapped keys are put back.
    static constexpr int RestorePauseMs = 200;

    explicit CX11KeySink(const char* displayName = nullptr);
    ~CX11KeySink() override;
    CX11KeySink(const CX11KeySink&) = delete;
    CX11KeySink& operator=(const CX11KeySink&) = delete;

    // Whether the display and its XTest extension are there.
    bool Usable() const { return m_hasXTest && !m_x.Broken(); }
    QString Way() const override {
        return Usable() ? QStringLiteral("XTest on the X display")
                        : QStringLiteral("none: no X display with XTest");
    }

    bool ModifierHeld() override;
    bool LetterKeyHeld(char32_t letter) override;
    void SendKey(quint16 virtualKey, bool extended, bool up) override;
    bool TypeChar(char32_t character) override;
    void Pause(int milliseconds) override;
    void EndTyping() override;
    void RememberFocus() override;
    void RestoreFocus() override;

    // The keysym the program uses for a character (0 for one it does not type).
    static std::uint32_t KeysymForChar(char32_t character);
    // The keysym of a virtual key of the keystroke script (0 for none).
    static std::uint32_t KeysymForVirtualKey(quint16 virtualKey, bool extended);

private:
    // Whether a key whose first keysym is one of syms is down now.
    bool AnyHeld(std::span<const std::uint32_t> syms);

    struct CKeyPlace {
        std::uint8_t Keycode = 0;
        int Column = -1;
    };
    bool LoadMapping();
    CKeyPlace Find(std::uint32_t keysym, bool anyColumn) const;
    std::uint8_t Remap(std::uint32_t keysym);
    void Fake(std::uint8_t keycode, bool up);
    void Sync();

    CX11Connection m_x;
    bool m_hasXTest = false;
    std::uint8_t m_minKeycode = 0;
    int m_keysymsPerKeycode = 0;
    std::vector<std::uint32_t> m_keysyms;
    // Spare keycodes given a keysym for the moment, to be put back.
    std::vector<std::uint8_t> m_remapped;
    std::size_t m_nextSpare = 0;
    std::uint32_t m_focus = 0;
};
