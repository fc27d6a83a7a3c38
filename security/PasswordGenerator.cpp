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

QString CPasswordGenerator::Pool(const CPwdGeneratorSettings& s) {
    using S = CPwdGeneratorSettings;
    QString pool;
    if (s.Attributes & S::LowerCase)
        pool += Twice(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    if (s.Attributes & S::UpperCase)
        pool += Twice(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    if (s.Attributes & S::Numbers)
        pool += Twice(QStringLiteral("0123456789"));
    if (s.Attributes & S::Punctuation)
        pool += PunctuationSet();
    if (s.Attributes & S::ExcludeAmbiguous)
        RemoveAll(pool, AmbiguousSet());
    if (s.Attributes & S::ExcludeChars)
        RemoveAll(pool, s.Exclude);
    if (s.Attributes & S::IncludeChars)
        pool += s.Include;
    return pool;
}

CPasswordGenerator::CPasswordGenerator(RandomSource random) : m_random(std::move(random)) {
    if (!m_random)
        m_random = [](quint32 bound) { return QRandomGenerator::system()->bounded(bound); };
}

QString CPasswordGenerator::Generate(const CPwdGeneratorSettings& settings,
                                     QStringList* list) const {
    if (list)
        list->clear();
    const QString pool = Pool(settings);
    if (pool.isEmpty())
        return {};
    const int length = std::clamp(settings.Length, 0, CPwdGeneratorSettings::kMaxLength);
    const int quantity = std::clamp(settings.Quantity, 0, CPwdGeneratorSettings::kMaxQuantity);
    const auto n = quint32(pool.size());
    QString first;
    for (int i = 0; i < quantity; ++i) {
        QString password;
        password.reserve(length);
        for (int k = 0; k < length; ++k)
            password.append(pool.at(qsizetype(m_random(n) % n)));
        if (i == 0)
            first = password;
        if (list)
            list->append(password);
        else if (i > 0)
            break; // only the first is wanted
    }
    return first;
}
