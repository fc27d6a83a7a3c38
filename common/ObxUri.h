#pragma once

#include "common/ObxString.h"

#include <vector>

namespace Obx {

// A URI split into its components. A text that is not a URI gives a URI whose components are
// all empty (port -1) but whose text is kept; it has no valid scheme, which is how callers
// recognise it. The empty URI (from an empty text) is what the finders return when they find
// nothing.
class Uri : public Object {
public:
    Uri() = default;
    // Parses the text (see Parse).
    explicit Uri(const String& text);
    // Makes the reference absolute against the base (see Resolve).
    Uri(const Uri& base, const String& reference);
    Uri(const Uri&) = default;
    Uri(Uri&&) noexcept = default;
    Uri& operator=(const Uri&) = default;
    Uri& operator=(Uri&&) noexcept = default;
    ~Uri() override = default;

    // Stores the trimmed text and splits it. Returns whether it is a URI; the components are
    // stored only when it is, and are left empty otherwise.
    bool Parse(const String& text);

    // True when the text is not empty, starts with a letter and goes on with letters, digits,
    // "+", "-" and ".".
    static bool IsValidScheme(const String& scheme);
    bool HasValidScheme() const { return IsValidScheme(m_scheme); }

    // The reference made absolute against the base. Dot segments are kept as they are.
    static Uri Resolve(const Uri& base, const String& reference);

    // Scheme "://" authority path, and "?" query when the query is not empty; no fragment.
    String RequestText() const;

    // One URI from one token of free text, guessing "http" for "www." and "ftp" for "ftp."
    // host names when asked to. The empty URI when the token is not one.
    static Uri FromText(const String& token, bool guessScheme);
    // The URIs of the white-space separated tokens of a text, in order, duplicates included.
    static std::vector<Uri> FindUris(const String& text, bool guessScheme);

    const String& Text() const { return m_text; }
    const String& Scheme() const { return m_scheme; }
    const String& Authority() const { return m_authority; }
    const String& UserInfo() const { return m_userInfo; }
    const String& Host() const { return m_host; }
    int Port() const { return m_port; }
    const String& Path() const { return m_path; }
    const String& Query() const { return m_query; }
    const String& Fragment() const { return m_fragment; }

private:
    String m_text;
    String m_scheme;
    String m_authority;
    String m_userInfo;
    String m_host;
    int m_port = -1;
    String m_path;
    String m_query;
    String m_fragment;
};

} // namespace Obx
