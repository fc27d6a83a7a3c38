#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The settings of the password generator (section "PWDGenerator": "Attributes", "Length",
// "Exclude", "Include", "Quantity").
struct CPwdGeneratorSettings {
    enum AttributeBits : quint32 {
        LowerCase = 0x01,
        UpperCase = 0x02,
        Numbers = 0x04,
        Punctuation = 0x10,
        ExcludeAmbiguous = 0x20,
        ExcludeChars = 0x40,
        IncludeChars = 0x80,
    };
    static constexpr int kMaxLength = 4000;
    static constexpr int kMaxQuantity = 9000;

    quint32 Attributes = 55;
    int Length = 14;
    QString Exclude;
    QString Include;
    int Quantity = 1;
};

// Makes random passwords from a pool of characters chosen by the settings.
class CPasswordGenerator {
public:
    // A source of random numbers in [0, bound). The default draws from the operating
    // system's cryptographically secure generator, without modulo bias.
    using RandomSource = std::function<quint32(quint32 bound)>;

    // The 32 printable ASCII characters that are neither letters, digits nor the space.
    static QString PunctuationSet();
    // The characters that are easily mistaken for one another.
    static QString AmbiguousSet();

    // The pool in its order: lower case, upper case, digits (each twice), punctuation, then
    // the ambiguous and excluded characters removed, then the include text appended.
    static QString Pool(const CPwdGeneratorSettings& settings);

    // The chosen character sets that still hold characters, each as its part of the pool (in
    // the pool's order; the include text is a set of its own). Their concatenation is Pool().
    static QStringList Sets(const CPwdGeneratorSettings& settings);

    explicit CPasswordGenerator(RandomSource random = {});

    // Makes Quantity passwords of Length characters (none when the pool is empty). Returns
    // the first (empty when none was made); fills list with all of them when given.
    // When several sets are chosen and the length allows, every password holds at least one
    // character of each: one drawn from each set, the rest from the whole pool, all put in an
    // order drawn uniformly (Fisher-Yates), so no set keeps a favoured position.
    QString Generate(const CPwdGeneratorSettings& settings, QStringList* list = nullptr) const;

private:
    QString MakeOne(const QString& pool, const QStringList& sets, int length) const;

    RandomSource m_random;
};
