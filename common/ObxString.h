#pragma once

#include <QString>

namespace Obx {

// The polymorphic root of the common classes.
class Object {
public:
    virtual ~Object() = default;
};

// One UTF-16 string, copied and moved by value.
class String : public Object {
public:
    static constexpr qsizetype npos = -1;

    String() = default;
    String(const QString& text) : m_text(text) {}
    String(QString&& text) : m_text(std::move(text)) {}
    String(const char16_t* text) : m_text(QString::fromUtf16(text)) {}
    String(const String&) = default;
    String(String&&) noexcept = default;
    String& operator=(const String&) = default;
    String& operator=(String&&) noexcept = default;
    ~String() override = default;

    const QString& ToQString() const { return m_text; }
    qsizetype Length() const { return m_text.size(); }
    bool IsEmpty() const { return m_text.isEmpty(); }
    QChar At(qsizetype index) const { return m_text.at(index); }

    // Up to count characters from pos (to the end with npos); empty when pos is past the end.
    String Substring(qsizetype pos, qsizetype count = npos) const;
    // Removes up to count characters from pos (to the end with npos).
    String& Erase(qsizetype pos, qsizetype count = npos);
    // The first character at or after from that is in the set, or npos.
    qsizetype FindFirstOf(const String& set, qsizetype from = 0) const;
    // The first character at or after from that is not in the set, or npos.
    qsizetype FindFirstNotOf(const String& set, qsizetype from = 0) const;
    // The last character that is not in the set, or npos.
    qsizetype FindLastNotOf(const String& set) const;
    // The first occurrence of text at or after from, or npos.
    qsizetype Find(const String& text, qsizetype from = 0) const;
    // Every character lower-cased on its own (the length never changes).
    String ToLower() const;
    bool StartsWith(const String& prefix) const;
    // True when every character of prefix matches the beginning of this string after
    // lower-casing both one character at a time; false when this string ends first.
    bool StartsWithNoCase(const String& prefix) const;
    // Removes the characters of the set from both ends.
    String Trimmed(const String& set) const;

    String& operator+=(const String& other) {
        m_text += other.m_text;
        return *this;
    }
    friend String operator+(const String& a, const String& b) {
        return String(a.m_text + b.m_text);
    }
    friend String operator+(const char16_t* a, const String& b) {
        return String(QString::fromUtf16(a) + b.m_text);
    }
    friend String operator+(const String& a, const char16_t* b) {
        return String(a.m_text + QString::fromUtf16(b));
    }
    friend bool operator==(const String& a, const String& b) { return a.m_text == b.m_text; }

private:
    QString m_text;
};

} // namespace Obx
