/*
 * Parses URI text into its components and builds URIs from other text. Parse trims the text and
 * takes the scheme before the first colon. After "//" it reads an authority split into user info,
 * host and port, then the path, query and fragment; a failure leaves the components empty. Resolve
 * joins a reference to a base as text and reparses it, adding the base's query and fragment when
 * the result lacks them. FromText and FindUris clean free-text tokens and may guess a scheme.
 */
#include "common/ObxUri.h"

#include <limits>

namespace Obx {

namespace {

const String kBlanks = u" \f\n\r\t\v";

bool IsDecimalDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The port text after the host's colon: a signed 32-bit decimal number, or -1 when it is
// empty, holds anything but digits or does not fit.
int PortFromText(const String& text) {
    if (text.IsEmpty())
        return -1;
    long long value = 0;
    for (qsizetype i = 0; i < text.Length(); ++i) {
        if (!IsDecimalDigit(text.At(i)))
            return -1;
        value = value * 10 + (text.At(i).unicode() - u'0');
        // Checked after every digit, so "99999999999" gives -1 long before long long could
        // overflow.
        if (value > std::numeric_limits<int>::max())
            return -1;
    }
    return static_cast<int>(value);
}

} // namespace

Uri::Uri(const String& text) {
    Parse(text);
}

Uri::Uri(const Uri& base, const String& reference) {
    *this = Resolve(base, reference);
}

bool Uri::Parse(const String& text) {
    m_text = text.Trimmed(kBlanks);
    // The components are cleared before any early return, so a failed parse keeps only the text.
    m_scheme = m_authority = m_userInfo = m_host = m_path = m_query = m_fragment = String();
    m_port = -1;

    if (m_text.IsEmpty())
        return false;
    const qsizetype colon = m_text.FindFirstOf(u":");
    if (colon == String::npos)
        return false;
    // A digit after the colon means host and port, not a scheme: "localhost:8080" is rejected
    // here.
    if (colon + 1 < m_text.Length() && IsDecimalDigit(m_text.At(colon + 1)))
        return false;
    String scheme = m_text.Substring(0, colon).ToLower();
    if (!IsValidScheme(scheme))
        return false;

    String rest = m_text.Substring(colon + 1);
    String authority, userInfo, host;
    int port = -1;
    if (rest.StartsWith(u"//")) {
        rest.Erase(0, 2);
        // The authority runs to the first "/", "?" or "#", or to the end; user info ends at the
        // first "@", the host at the first ":".
        const qsizetype end = rest.FindFirstOf(u"/?#");
        authority = rest.Substring(0, end);
        rest = end == String::npos ? String() : rest.Substring(end);

        String hostPort = authority;
        const qsizetype at = authority.FindFirstOf(u"@");
        if (at != String::npos) {
            userInfo = authority.Substring(0, at);
            hostPort = authority.Substring(at + 1);
        }
        const qsizetype portColon = hostPort.FindFirstOf(u":");
        host = hostPort.Substring(0, portColon);
        if (portColon != String::npos)
            port = PortFromText(hostPort.Substring(portColon + 1));
    }

    const qsizetype pathEnd = rest.FindFirstOf(u"?#");
    String path = rest.Substring(0, pathEnd);
    // A path starting with ":", as in "http::x", fails the parse.
    if (path.StartsWith(u":"))
        return false;
    rest = pathEnd == String::npos ? String() : rest.Substring(pathEnd);

    String query, fragment;
    if (rest.StartsWith(u"?")) {
        const qsizetype hash = rest.FindFirstOf(u"#");
        // For "?a=1#f" the hash is at 4, so the query is "a=1" and the fragment "f".
        query = rest.Substring(1, hash == String::npos ? String::npos : hash - 1);
        rest = hash == String::npos ? String() : rest.Substring(hash);
    }
    if (rest.StartsWith(u"#"))
        fragment = rest.Substring(1);

    m_scheme = std::move(scheme);
    m_authority = std::move(authority);
    m_userInfo = std::move(userInfo);
    m_host = std::move(host);
    m_port = port;
    m_path = std::move(path);
    m_query = std::move(query);
    m_fragment = std::move(fragment);
    return true;
}

bool Uri::IsValidScheme(const String& scheme) {
    if (scheme.IsEmpty() || !scheme.At(0).isLetter())
        return false;
    for (qsizetype i = 1; i < scheme.Length(); ++i) {
        const QChar c = scheme.At(i);
        if (!c.isLetter() && !c.isDigit() && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

Uri Uri::Resolve(const Uri& base, const String& reference) {
    // An empty reference gives the base reparsed from its text.
    if (reference.IsEmpty())
        return Uri(base.Text());

    const Uri ref(reference);
    const bool absolute = !ref.Scheme().IsEmpty();
    String combined;
    if (absolute) {
        combined = reference;
    } else {
        combined = base.Scheme() + u"://" + base.Authority();
        if (reference.StartsWith(u"/")) {
            combined += reference;
        } else {
            // A relative path replaces the base path after its last "/": base path "/a/b" and
            // reference "c" give "/a/c".
            const qsizetype slash = base.Path().ToQString().lastIndexOf(u'/');
            if (slash >= 0)
                combined += base.Path().Substring(0, slash + 1) + reference;
        }
    }
    if (absolute) {
        // An absolute reference names its own query; only a missing fragment is inherited.
        const Uri parsed(combined);
        if (parsed.Fragment().IsEmpty() && !base.Fragment().IsEmpty())
            combined += u"#" + base.Fragment();
        return Uri(combined);
    }

    Uri parsed(combined);
    if (parsed.Query().IsEmpty() && !base.Query().IsEmpty()) {
        // The query goes before a fragment the reference brought along.
        const qsizetype hash =
            parsed.HasValidScheme() ? parsed.Text().FindFirstOf(u"#") : String::npos;
        if (hash == String::npos) {
            combined = parsed.Text() + u"?" + base.Query();
        } else {
            combined = parsed.Text().Substring(0, hash) + u"?" + base.Query() +
                       parsed.Text().Substring(hash);
        }
    }
    parsed = Uri(combined);
    if (parsed.Fragment().IsEmpty() && !base.Fragment().IsEmpty())
        combined += u"#" + base.Fragment();
    return Uri(combined);
}

String Uri::RequestText() const {
    String text = m_scheme + u"://" + m_authority + m_path;
    if (!m_query.IsEmpty())
        text += u"?" + m_query;
    return text;
}

Uri Uri::FromText(const String& token, bool guessScheme) {
    String text = token.Trimmed(kBlanks);
    // A token holding a blank, "<", ">" or "|" gives the empty URI.
    if (text.FindFirstOf(u" <>|\t\r\n") != String::npos)
        return Uri(String());
    const qsizetype last = text.FindLastNotOf(u".");
    text = last == String::npos ? String() : text.Substring(0, last + 1);

    Uri uri(text);
    if (uri.HasValidScheme() || !guessScheme)
        return uri;

    String prefix;
    if (text.StartsWithNoCase(u"www."))
        prefix = u"http";
    else if (text.StartsWithNoCase(u"ftp."))
        prefix = u"ftp";
    Uri guessed(prefix + u"://" + text);
    if (guessed.HasValidScheme())
        return guessed;
    return Uri(String());
}

std::vector<Uri> Uri::FindUris(const String& text, bool guessScheme) {
    std::vector<Uri> found;
    const QString& s = text.ToQString();
    qsizetype i = 0;
    while (i < s.size()) {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < s.size() && !s.at(i).isSpace())
            ++i;
        if (i > start) {
            Uri uri = FromText(text.Substring(start, i - start), guessScheme);
            // Tokens that are not URIs come back without a valid scheme and are skipped.
            if (uri.HasValidScheme())
                found.push_back(std::move(uri));
        }
    }
    return found;
}

} // namespace Obx
