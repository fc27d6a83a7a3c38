/*
 * Builds character sets from the attribute bits, joins them into one pool, and draws characters
 * through a replaceable random source whose default redraws values that would bias the remainder.
 * Generate clamps the length and quantity, then calls MakeOne for each password. MakeOne either
 * draws every character from the pool or first takes one character from each set and then
 * shuffles, so every set appears when the length allows.
 */
#include "security/PasswordGenerator.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

QString Twice(const QString& s) {
    return s + s;
}

void RemoveAll(QString& pool, const QString& chars) {
    for (QChar c : chars)
        pool.remove(c);
}

} // namespace

QString CPasswordGenerator::PunctuationSet() {
    QString set;
    for (char16_t c = 0x21; c <= 0x7E; ++c)
        if (!QChar(c).isLetterOrNumber())
            set.append(QChar(c));
    return set;
}

QString CPasswordGenerator::AmbiguousSet() {
    return QStringLiteral("0Oo1I|l`'\"/\\");
}

// Letters and digits are doubled so they weigh more: with all four sets the pool holds 52 + 52 +
// 20 letters and digits against 32 punctuation characters, 156 in all. Exclusions apply before the
// include text is added, so included characters are never removed, and removeAll drops any set the
// exclusions emptied.
QStringList CPasswordGenerator::Sets(const CPwdGeneratorSettings& s) {
    using S = CPwdGeneratorSettings;
    QStringList sets;
    if (s.Attributes & S::LowerCase)
        sets << Twice(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    if (s.Attributes & S::UpperCase)
        sets << Twice(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    if (s.Attributes & S::Numbers)
        sets << Twice(QStringLiteral("0123456789"));
    if (s.Attributes & S::Punctuation)
        sets << PunctuationSet();
    for (QString& set : sets) {
        if (s.Attributes & S::ExcludeAmbiguous)
            RemoveAll(set, AmbiguousSet());
        if (s.Attributes & S::ExcludeChars)
            RemoveAll(set, s.Exclude);
    }
    if (s.Attributes & S::IncludeChars)
        sets << s.Include;
    sets.removeAll(QString());
    return sets;
}

QString CPasswordGenerator::Pool(const CPwdGeneratorSettings& s) {
    return Sets(s).join(QString());
}

CPasswordGenerator::CPasswordGenerator(RandomSource random) : m_random(std::move(random)) {
    if (!m_random)
        m_random = [](quint32 bound) {
            // Values at or above the last whole multiple of bound are drawn again, so every
            // remainder is equally likely.
            const quint32 skip = quint32(-bound) % bound; // 2^32 mod bound
            quint32 r;
            do
                r = QRandomGenerator::system()->generate();
            while (r < skip);
            return r % bound;
        };
}

QString CPasswordGenerator::MakeOne(const QString& pool, const QStringList& sets,
                                    int length) const {
    const auto draw = [this](const QString& from) {
        const auto n = quint32(from.size());
        // The extra modulo keeps an injected source in range even if it returns bound or more.
        return from.at(qsizetype(m_random(n) % n));
    };
    QString password;
    password.reserve(length);
    // One set (or a length too short for all of them): every character from the whole pool.
    if (sets.size() < 2 || length < sets.size()) {
        for (int k = 0; k < length; ++k)
            password.append(draw(pool));
        return password;
    }
    for (const QString& set : sets)
        password.append(draw(set));
    while (password.size() < length)
        password.append(draw(pool));
    // Fisher-Yates: position i swaps with a uniform j in 0 to i, so every order is equally likely.
    for (qsizetype i = password.size() - 1; i > 0; --i) {
        const auto j = qsizetype(m_random(quint32(i + 1)) % quint32(i + 1));
        std::swap(password[i], password[j]);
    }
    return password;
}

QString CPasswordGenerator::Generate(const CPwdGeneratorSettings& settings,
                                     QStringList* list) const {
    if (list)
        list->clear();
    const QStringList sets = Sets(settings);
    const QString pool = sets.join(QString());
    if (pool.isEmpty())
        return {};
    // A length of 0 gives empty passwords, and a quantity of 0 makes none, so the first stays
    // empty.
    const int length = std::clamp(settings.Length, 0, CPwdGeneratorSettings::kMaxLength);
    const int quantity = std::clamp(settings.Quantity, 0, CPwdGeneratorSettings::kMaxQuantity);
    QString first;
    for (int i = 0; i < quantity; ++i) {
        const QString password = MakeOne(pool, sets, length);
        if (i == 0)
            first = password;
        if (list)
            list->append(password);
        else if (i > 0)
            break; // only the first is wanted
    }
    return first;
}
