/*
 * Parses what browsers report about their page where a platform offers such channels: quoted
 * comma-separated fields, Opera-style DDE titles, address-field text and window titles. Each
 * function transforms only its arguments and shares no state.
 */
#include "browsers/BrowserReplies.h"

#include "common/ObxUri.h"

namespace BrowserReplies {

int SplitQuotedFields(const QString& text, int wanted, QStringList& fields) {
    fields.clear();
    int ended = 0;
    bool quoting = false;
    QString field;
    bool open = false;
    const auto end = [&] {
        if (fields.size() < wanted)
            fields.append(field);
        field.clear();
        open = false;
        ++ended;
    };
    // Example: a,"b,c",d with wanted 3 gives a, b,c and d and returns 2, because d is kept but
    // never ended by a comma. The loop stops once wanted fields are collected.
    for (qsizetype i = 0; i < text.size() && fields.size() < wanted; ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            if (quoting && i + 1 == text.size()) {
                end();
                quoting = false;
                continue;
            }
            quoting = !quoting;
            open = true;
        } else if (c == u',' && !quoting) {
            end();
        } else if (c == u'\\' && i + 1 < text.size()) {
            field += text[i + 1];
            open = true;
            if (text[i + 1] != u'\\')
                ++i; // both consumed; for "\\" only the first
        } else {
            field += c;
            open = true;
        }
    }
    if (open && fields.size() < wanted)
        fields.append(field);
    return ended;
}

QString DdeTitle(const QString& service, const QString& title) {
    const bool opera = service.compare(QLatin1String("opera"), Qt::CaseInsensitive) == 0 ||
                       service.compare(QLatin1String("netscape"), Qt::CaseInsensitive) == 0;
    if (!opera || !title.contains(QLatin1String("Opera - [")))
        return title;
    const qsizetype open = title.indexOf(u'[');
    const qsizetype close = title.lastIndexOf(u']');
    // A "]" before the first "[" also gives an empty title.
    if (close < 0 || close < open)
        return QString();
    return title.mid(open + 1, close - open - 1);
}

namespace {

// The schemes a standard URL parse of the Windows platform recognises.
bool KnownScheme(const QString& scheme) {
    for (const char* s : {"http", "https", "ftp", "gopher", "file", "news", "mailto", "socks",
                          "javascript", "vbscript", "res"})
        if (scheme == QLatin1String(s))
            return true;
    return false;
}

} // namespace

QString AddressFieldUrl(const QString& text) {
    QString url = text;
    Obx::Uri uri(url);
    if (!uri.HasValidScheme() || !KnownScheme(uri.Scheme().ToQString())) {
        url = QStringLiteral("http://") + url;
        uri = Obx::Uri(url);
    }
    if (uri.HasValidScheme() && uri.Path().ToQString().isEmpty() && !url.endsWith(u'/'))
        url += u'/';
    return url;
}

QString PageTitleOfWindow(const QString& windowTitle) {
    // e.g. "Page - Site - Chromium" gives "Page - Site".
    const qsizetype at = windowTitle.lastIndexOf(QLatin1String(" - "));
    return at < 0 ? windowTitle : windowTitle.left(at);
}

} // namespace BrowserReplies
