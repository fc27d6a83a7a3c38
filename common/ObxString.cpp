/*
 * Implements the String helpers on top of QString. A start outside the string makes Substring
 * empty and Erase a no-op, the finders take a negative start as 0, and a negative count means to
 * the end. A finder that matches nothing returns npos.
 */
#include "common/ObxString.h"

namespace Obx {

String String::Substring(qsizetype pos, qsizetype count) const {
    if (pos < 0 || pos >= m_text.size())
        return String();
    return String(m_text.mid(pos, count < 0 ? -1 : count));
}

String& String::Erase(qsizetype pos, qsizetype count) {
    if (pos >= 0 && pos < m_text.size())
        m_text.remove(pos, count < 0 ? m_text.size() - pos : count);
    return *this;
}

qsizetype String::FindFirstOf(const String& set, qsizetype from) const {
    for (qsizetype i = from < 0 ? 0 : from; i < m_text.size(); ++i)
        if (set.m_text.contains(m_text.at(i)))
            return i;
    return npos;
}

qsizetype String::FindFirstNotOf(const String& set, qsizetype from) const {
    for (qsizetype i = from < 0 ? 0 : from; i < m_text.size(); ++i)
        if (!set.m_text.contains(m_text.at(i)))
            return i;
    return npos;
}

qsizetype String::FindLastNotOf(const String& set) const {
    for (qsizetype i = m_text.size() - 1; i >= 0; --i)
        if (!set.m_text.contains(m_text.at(i)))
            return i;
    return npos;
}

qsizetype String::Find(const String& text, qsizetype from) const {
    const qsizetype at = m_text.indexOf(text.m_text, from < 0 ? 0 : from);
    return at < 0 ? npos : at;
}

String String::ToLower() const {
    QString lower = m_text;
    // QChar::toLower maps one unit to one unit, so the length is kept.
    for (QChar& c : lower)
        c = c.toLower();
    return String(std::move(lower));
}

bool String::StartsWith(const String& prefix) const {
    return m_text.startsWith(prefix.m_text);
}

bool String::StartsWithNoCase(const String& prefix) const {
    if (prefix.m_text.size() > m_text.size())
        return false;
    for (qsizetype i = 0; i < prefix.m_text.size(); ++i)
        if (m_text.at(i).toLower() != prefix.m_text.at(i).toLower())
            return false;
    return true;
}

String String::Trimmed(const String& set) const {
    // A string made only of set characters gives npos and an empty result. For "  ab " trimmed of
    // " ", first is 2, last is 3 and Substring(2, 2) gives "ab".
    const qsizetype first = FindFirstNotOf(set);
    if (first == npos)
        return String();
    const qsizetype last = FindLastNotOf(set);
    return Substring(first, last - first + 1);
}

} // namespace Obx
