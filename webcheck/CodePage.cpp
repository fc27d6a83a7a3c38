#include "webcheck/CodePage.h"

#include <QSysInfo>

#include <cerrno>
#include <iconv.h>

namespace CodePage {
namespace {

struct Entry {
    const char* name;  // lower case, as pages are matched against it
    int codePage;      // the Windows code page number
    const char* iconv; // how glibc's iconv names it
};

// Every character set name a page may declare. "iso-8859-8-i" is Hebrew in logical order: the
// same bytes as iso-8859-8. Code page 50222 is ISO-2022-JP.
constexpr Entry kCharsets[] = {
    {"cp866", 866, "CP866"},
    {"windows-874", 874, "CP874"},
    {"shift_jis", 932, "CP932"},
    {"gb2312", 936, "CP936"},
    {"big5", 950, "CP950"},
    {"windows-1250", 1250, "CP1250"},
    {"windows-1251", 1251, "CP1251"},
    {"windows-1252", 1252, "CP1252"},
    {"windows-1253", 1253, "CP1253"},
    {"windows-1254", 1254, "CP1254"},
    {"windows-1255", 1255, "CP1255"},
    {"windows-1256", 1256, "CP1256"},
    {"windows-1257", 1257, "CP1257"},
    {"windows-1258", 1258, "CP1258"},
    {"us-ascii", 20127, "US-ASCII"},
    {"iso-8859-1", 28591, "ISO-8859-1"},
    {"iso-8859-2", 28592, "ISO-8859-2"},
    {"iso-8859-3", 28593, "ISO-8859-3"},
    {"iso-8859-4", 28594, "ISO-8859-4"},
    {"iso-8859-5", 28595, "ISO-8859-5"},
    {"iso-8859-6", 28596, "ISO-8859-6"},
    {"iso-8859-7", 28597, "ISO-8859-7"},
    {"iso-8859-8", 28598, "ISO-8859-8"},
    {"iso-8859-9", 28599, "ISO-8859-9"},
    {"iso-8859-13", 28603, "ISO-8859-13"},
    {"iso-8859-15", 28605, "ISO-8859-15"},
    {"iso-8859-8-i", 38598, "ISO-8859-8"},
    {"iso-2022-jp", 50222, "ISO-2022-JP"},
    {"iso-2022-kr", 50225, "ISO-2022-KR"},
    {"utf-7", 65000, "UTF-7"},
    {"utf-8", 65001, "UTF-8"},
};

// windows-1252 bytes 0x80 to 0x9F; the others are their own code points.
constexpr char16_t kAnsiHigh[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

constexpr char16_t kReplacement = 0xFFFD;

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (Valid())
            iconv_close(m_cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

int FromCharsetName(const QString& name) {
    const QByteArray lower = name.toLower().toLatin1();
    for (const Entry& e : kCharsets)
        if (lower == e.name)
            return e.codePage;
    return 0;
}

const char* IconvName(int codePage) {
    for (const Entry& e : kCharsets)
        if (e.codePage == codePage)
            return e.iconv;
    return nullptr;
}

bool ToUtf16(const char* data, qsizetype size, int codePage, QString& text) {
    text.clear();
    const char* from = IconvName(codePage);
    if (!from)
        return false;
    const char* to = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
    IconvHandle cd(to, from);
    if (!cd.Valid())
        return false;

    // No code page of the table gives more UTF-16 units than it has bytes, except for the
    // rare shift sequences at the end; the buffer grows when it must.
    qsizetype capacity = size + 16;
    text.resize(capacity);
    qsizetype used = 0; // UTF-16 units written

    char* in = const_cast<char*>(data);
    size_t inLeft = static_cast<size_t>(size);
    auto convert = [&](char** inPtr, size_t* inLeftPtr) -> size_t {
        char* out = reinterpret_cast<char*>(text.data() + used);
        size_t outLeft = static_cast<size_t>(capacity - used) * sizeof(char16_t);
        const size_t result = iconv(cd.Get(), inPtr, inLeftPtr, &out, &outLeft);
        used = capacity - static_cast<qsizetype>(outLeft / sizeof(char16_t));
        return result;
    };
    auto grow = [&] {
        capacity = capacity * 3 / 2 + 16;
        text.resize(capacity);
    };

    while (inLeft > 0) {
        if (convert(&in, &inLeft) != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG) {
            grow();
            continue;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            text.clear();
            return false;
        }
        // A byte that does not belong here (or an incomplete sequence at the end). A zero
        // byte stays a zero character in every code page (glibc's UTF-7 refuses it).
        if (used == capacity)
            grow();
        text[used++] = *in == '\0' ? QChar(0) : QChar(kReplacement);
        ++in;
        --inLeft;
    }
    // Ends a shift state of a stateful encoding.
    while (convert(nullptr, nullptr) == static_cast<size_t>(-1) && errno == E2BIG)
        grow();
    text.truncate(used);
    return true;
}

QChar AnsiChar(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kAnsiHigh[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

} // namespace CodePage
