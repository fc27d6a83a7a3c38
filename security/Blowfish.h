#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

// A Blowfish cipher context: 16 rounds, ECB, keyed from a text.
//
// The bookmark file and the bookmarks' password and custom-text fields depend on three details
// that differ from most other Blowfish code and must never change:
// - the key is a text of UTF-16 code units, each taken at its full 16-bit value (see Key);
// - the 8 bytes of a block are two 32-bit words in little-endian byte order, bytes 0..3 the
//   left half and bytes 4..7 the right half (the published test vectors are big-endian);
// - data is padded with zero bytes to whole blocks and the padding is never removed here.
//
// A cleared context has the keyed flag off and all words zero. The destructor and Clear wipe the
// key schedule, since a keyed context stands for a password.
class CBlowfish {
public:
    static constexpr int Rounds = 16;
    static constexpr qsizetype BlockSize = 8;

    // The standard initial values (the hexadecimal digits of pi).
    static const quint32 InitialP[Rounds + 2];
    static const quint32 InitialS[4][256];

    CBlowfish() = default;
    explicit CBlowfish(const QString& key) { Key(key); }
    CBlowfish(const CBlowfish&) = default;
    CBlowfish& operator=(const CBlowfish&) = default;
    ~CBlowfish();

    // Keys the context with the text: the 18 P words are XORed with the code units taken four
    // at a time, big-endian within the word, going round the text (an empty text gives zeros),
    // followed by the standard 521 encipherings that fill the P-array and the S-boxes.
    void Key(const QString& text) { Key(QStringView(text).utf16(), text.size()); }
    void Key(const char16_t* units, qsizetype count);
    // Key with "none": clears the context.
    void Clear();
    bool IsKeyed() const { return m_keyed; }

    // One block as two words, the left half first (the published test vectors use this form).
    void EncipherWords(quint32& left, quint32& right) const;
    void DecipherWords(quint32& left, quint32& right) const;

    // One 8-byte block in place, little-endian words.
    void EncipherBlock(unsigned char* block) const;
    void DecipherBlock(unsigned char* block) const;

    // Every 8-byte block of the buffer in place (ECB). Return false, leaving the buffer as it
    // was, when the size is not a whole number of blocks.
    bool EncipherBlocks(unsigned char* data, qsizetype size) const;
    bool DecipherBlocks(unsigned char* data, qsizetype size) const;
    bool EncipherBlocks(QByteArray& data) const;
    bool DecipherBlocks(QByteArray& data) const;

    // Appends zero bytes until the size is a whole number of blocks.
    static void PadWithZeros(QByteArray& data);

    const std::array<quint32, Rounds + 2>& PArray() const { return m_p; }
    const std::array<quint32, 256>& SBox(int index) const { return m_s[index]; }

private:
    quint32 F(quint32 x) const {
        return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) +
               m_s[3][x & 0xFF];
    }

    bool m_keyed = false;
    std::array<quint32, Rounds + 2> m_p{};
    std::array<std::array<quint32, 256>, 4> m_s{};
};

// Overwrites memory in a way the compiler does not remove (for keys and plain texts).
void SecureZero(void* data, std::size_t size);
