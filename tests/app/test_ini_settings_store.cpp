/*
 * Tests CIniSettingsStore against real files in a temporary folder, reading the bytes back line by
 * line to check the exact layout. A text is stored plain as Name=value, or as Name|ex=value with
 * backslash escapes when it holds tabs, line breaks or non-ASCII. Integers are stored in decimal,
 * binary values as letters. Reads see changes another store or a hand edit made to the file, and a
 * write merges into what is on disk. A failed write leaves the old file and no stray file. The
 * portable constructor (limit 4095) cuts texts; a limit of 0 or the one-argument form keeps them
 * whole.
 */
#include "SettingsTestFiles.h"
#include "app/IniSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Most tests use this section; its mixed-case spelling also serves the case-insensitivity checks.
const QString kSec = QStringLiteral("Settings");

// The bytes of a literal, NULs included.
template <std::size_t N> QByteArray Bytes(const char (&literal)[N]) {
    // N - 1 drops the literal's final NUL but keeps embedded ones, which the const char*
    // constructor would stop at.
    return QByteArray(literal, N - 1);
}

// Each test gets its own temporary folder, so the settings file starts absent.
class IniStoreTest : public ::testing::Test {
protected:
    QString FilePath() const { return dir.filePath(QStringLiteral("options.dat")); }
    // A store with the portable 4095 limit on the fixture's file; each call builds a new store,
    // which also checks that a fresh reader sees the same file.
    CIniSettingsStore Portable() const { return CIniSettingsStore(FilePath(), 4095); }
    // The lines of the file without line ends.
    QList<QByteArray> Lines() const {
        // Splitting on LF and dropping a trailing CR lets CRLF and LF files compare alike; the
        // empty lines left after the final line end are removed.
        QList<QByteArray> lines = ReadFileBytes(FilePath()).split('\n');
        for (QByteArray& l : lines)
            if (l.endsWith('\r'))
                l.chop(1);
        while (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }
    // A prefix match, so "Name" finds both Name= and Name|ex= lines; the layout tests use this to
    // prove that only one of the two exists.
    QList<QByteArray> LinesNamed(const QByteArray& prefix) const {
        QList<QByteArray> found;
        for (const QByteArray& l : Lines())
            if (l.startsWith(prefix))
                found << l;
        return found;
    }
    QTemporaryDir dir;
};

} // namespace

// Tab, CR, LF and any non-ASCII character send a text to the extended form, which escapes them and
// doubles backslashes. Leading or trailing spaces, or enclosing quotes, wrap the value in quotes.
// Other control characters, lone backslashes and a single quote character stay plain.
TEST_F(IniStoreTest, TextFormsAreWrittenAsTheFileLayoutWantsAndReadBack) {
    struct Case {
        const char* what;
        QString value;
        QByteArray line; // the one line of "Name" or "Name|ex"
    } cases[] = {
        {"plain ascii", QStringLiteral("%21  >  %2  %3"), "Name=%21  >  %2  %3"},
        {"tab", QStringLiteral("a\tb"), "Name|ex=a\\tb"},
        {"non-ascii",
         QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                           "e"),
         "Name|ex=Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"euro sign (in windows-1252, still extended)", QString::fromUtf8("\xE2\x82\xAC"),
         "Name|ex=\xE2\x82\xAC"},
        {"plain path keeps single backslashes", QStringLiteral("C:\\a\\tb"), "Name=C:\\a\\tb"},
        {"extended path doubles backslashes", QStringLiteral("C:\\a\tb"), "Name|ex=C:\\\\a\\tb"},
        {"line breaks", QStringLiteral("one\r\ntwo\n"), "Name|ex=one\\r\\ntwo\\n"},
        {"two leading, one trailing space", QStringLiteral("  ab "), "Name=\"  ab \""},
        {"spaces and extended", QString::fromUtf8(" \xC3\xBC"), "Name|ex=\" \xC3\xBC\""},
        {"enclosed in quotes", QStringLiteral("\"q\""), "Name=\"\"q\"\""},
        {"single quote", QStringLiteral("\""), "Name=\""},
        {"empty", QString(""), "Name="},
        {"trailing backslash", QStringLiteral("x\\"), "Name=x\\"},
        {"control characters stay plain",
         QStringLiteral("a\x01\x0b"
                        "b"),
         "Name=a\x01\x0b"
         "b"},
        {"non-BMP", QString::fromUtf8("\xF0\x9F\x98\x80"), "Name|ex=\xF0\x9F\x98\x80"},
    };
    // The file persists across cases, so each write also replaces the previous case's line, which
    // may be in the other form.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CIniSettingsStore store = Portable();
        ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("Name"), c.value));
        // Exactly one line may carry the name, so a change between plain and extended form cannot
        // leave a twin behind.
        const QList<QByteArray> lines = LinesNamed("Name");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(store.ReadText(kSec, QStringLiteral("Name")), c.value);
        // A new store reads the same from the file.
        EXPECT_EQ(Portable().ReadText(kSec, QStringLiteral("Name")), c.value);
    }
}

TEST_F(IniStoreTest, SwitchingBetweenPlainAndExtendedFormLeavesOneLine) {
    CIniSettingsStore store = Portable();
    ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("InfoBarTxt"), QStringLiteral("plain")));
    ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("InfoBarTxt"), QStringLiteral("tab\there")));
    EXPECT_TRUE(LinesNamed("InfoBarTxt=").isEmpty());
    EXPECT_EQ(LinesNamed("InfoBarTxt|ex=").size(), 1);
    ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("InfoBarTxt"), QStringLiteral("back")));
    // No '=' in the prefix, so any extended line for the name is caught.
    EXPECT_TRUE(LinesNamed("InfoBarTxt|ex").isEmpty());
    EXPECT_EQ(LinesNamed("InfoBarTxt="), QList<QByteArray>{"InfoBarTxt=back"});
    // An integer or binary write also removes a stale extended line.
    ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("N"), QString::fromUtf8("\xC3\xA9")));
    // An integer write of the same name must drop the extended text line, or the extended line
    // would go on winning at read time.
    ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("N"), 3));
    EXPECT_TRUE(LinesNamed("N|ex").isEmpty());
    EXPECT_EQ(store.ReadText(kSec, QStringLiteral("N")), QStringLiteral("3"));
}

// Hand-edited forms: in the extended form, a backslash before another character keeps that
// character, and a lone trailing backslash stays. An empty |ex line falls back to the plain one. A
// plain line's high bytes are read as windows-1252. Invalid UTF-8 in |ex becomes U+FFFD. When a
// name appears twice, the first line wins.
TEST_F(IniStoreTest, ReadsHandEditedTexts) {
    struct Case {
        const char* what;
        QByteArray lines;
        QString expected;
    } cases[] = {
        {"backslash and other character", "N|ex=a\\qb\\\\c", QStringLiteral("aqb\\c")},
        {"single trailing backslash", "N|ex=end\\", QStringLiteral("end\\")},
        {"empty extended falls back to plain", "N|ex=\r\nN=plain", QStringLiteral("plain")},
        {"extended wins over plain", "N=plain\r\nN|ex=ext", QStringLiteral("ext")},
        {"windows-1252 bytes", "N=caf\xE9 \x80", QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC")},
        {"enclosing quotes removed once", "N=\"\"x\"\"", QStringLiteral("\"x\"")},
        {"blanks around name and value", "  N \t=   spaced  ", QStringLiteral("spaced")},
        {"names differ in case", "n=lower", QStringLiteral("lower")},
        {"first of two wins", "N=first\r\nN=second", QStringLiteral("first")},
        {"equals sign in value", "N=a=b", QStringLiteral("a=b")},
        {"invalid UTF-8",
         "N|ex=a\xFF"
         "b",
         QString::fromUtf8("a\xEF\xBF\xBD"
                           "b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites the whole file under a [Settings] header with CRLF ends.
        ASSERT_TRUE(WriteFileBytes(FilePath(), "[Settings]\r\n" + c.lines + "\r\n"));
        EXPECT_EQ(Portable().ReadText(kSec, QStringLiteral("N")), c.expected);
    }
}

// Each byte becomes two letters, 'A' for 0 through 'P' for 15, low nibble first; 0x3C gives M (12)
// then D (3).
TEST_F(IniStoreTest, BinaryValuesAreTwoLettersPerByteLowNibbleFirst) {
    struct Case {
        QByteArray bytes;
        QByteArray letters;
    } cases[] = {
        {QByteArray("\x3C", 1), "MD"},
        {QByteArray("\x00\xFF\x10", 3), "AAPPAB"},
        {QByteArray("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8), "BADCFEHGJILKNMPO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters.constData());
        CIniSettingsStore store = Portable();
        ASSERT_TRUE(
            store.WriteBinary(QStringLiteral("StdButtons"), QStringLiteral("Cfg"), c.bytes));
        EXPECT_EQ(LinesNamed("Cfg="), QList<QByteArray>{"Cfg=" + c.letters});
        EXPECT_EQ(store.ReadBinary(QStringLiteral("StdButtons"), QStringLiteral("Cfg")), c.bytes);
    }
}

// An odd letter count, a letter past P, lower case, a blank or quotes marks a binary value as
// damaged, and it reads as nullopt. GetBinary then gives an empty array.
TEST_F(IniStoreTest, EmptyOrDamagedBinaryReadsAsAbsent) {
    for (const char* raw : {"", "MDA", "MZ", "md", "M D", "\"\""}) {
        SCOPED_TRACE(raw);
        ASSERT_TRUE(WriteFileBytes(FilePath(), QByteArray("[S]\r\nB=") + raw + "\r\n"));
        CIniSettingsStore store = Portable();
        EXPECT_EQ(store.ReadBinary(QStringLiteral("S"), QStringLiteral("B")), std::nullopt);
        EXPECT_TRUE(store.GetBinary(QStringLiteral("S"), QStringLiteral("B")).isEmpty());
    }
    CIniSettingsStore store = Portable();
    // Writing an empty array succeeds, yet it reads back as absent, not as an empty value.
    ASSERT_TRUE(store.WriteBinary(QStringLiteral("S"), QStringLiteral("B"), QByteArray()));
    EXPECT_EQ(store.ReadBinary(QStringLiteral("S"), QStringLiteral("B")), std::nullopt);
}

// An optional sign, then decimal or 0x/0X hex, is accepted after leading blanks and inside quotes,
// and parsing stops at the first non-digit. Anything that fits in 32 bits is taken, so 4294967295
// wraps to -1, while -2147483649 and 99999999999 are rejected. A sign or "0x" with no digits is no
// number.
TEST_F(IniStoreTest, IntegersReadAsDecimalWithDefaultsForWhatIsNoNumber) {
    struct Case {
        QByteArray raw;
        std::optional<int> expected;
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+8", 8},
        {" 12abc", 12},
        {"\"5\"", 5},
        {"0x60070", 0x60070},
        {"0X1f", 31},
        {"4294967295", -1}, // the 32 bits of a DWORD
        {"-2147483648", std::numeric_limits<int>::min()},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.constData());
        ASSERT_TRUE(WriteFileBytes(FilePath(), "[Settings]\r\nN=" + c.raw + "\r\n"));
        CIniSettingsStore store = Portable();
        EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("N")), c.expected);
        // GetInt gives the parsed value or the default, 77 here, wherever ReadInt gives nullopt.
        EXPECT_EQ(store.GetInt(kSec, QStringLiteral("N"), 77), c.expected.value_or(77));
    }
    CIniSettingsStore store = Portable();
    ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("N"), -5));
    ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("H"), 0x60071));
    // Writes are decimal even for a value written from hex: 0x60071 is 6*65536 + 113 = 393329.
    EXPECT_EQ(LinesNamed("N="), QList<QByteArray>{"N=-5"});
    EXPECT_EQ(LinesNamed("H="), QList<QByteArray>{"H=393329"});
    EXPECT_EQ(store.GetInt(kSec, QStringLiteral("Absent"), 9), 9);
}

// The portable limit counts UTF-8 bytes and never splits a character. Two-byte characters keep
// 2047 (4094 bytes). In the mixed case, the é would end at byte 4096, so it is dropped along with
// the 'c' after it, leaving the 4094 b's.
TEST_F(IniStoreTest, PortableStoreCutsTextsTo4095) {
    const QString longPlain(5000, u'a');
    const QString longExtended(5000, QChar(0xE9)); // two UTF-8 bytes each
    const QString longMixed = QString(4094, u'b') + QChar(0xE9) + u'c';
    struct Case {
        const char* what;
        int limit;
        QString value;
        QString expected;
    } cases[] = {
        {"portable plain", 4095, longPlain, longPlain.left(4095)},
        {"portable extended: 4095 bytes, no split character", 4095, longExtended,
         longExtended.left(2047)},
        {"portable extended: character across the limit dropped", 4095, longMixed,
         QString(4094, u'b')},
        {"portable exactly 4095", 4095, longPlain.left(4095), longPlain.left(4095)},
        {"user file keeps everything", 0, longPlain, longPlain},
        {"user file extended", 0, longExtended, longExtended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Limit 0 means no cut.
        CIniSettingsStore store(FilePath(), c.limit);
        ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("Long"), c.value));
        EXPECT_EQ(store.ReadText(kSec, QStringLiteral("Long")), c.expected);
    }
}

// Section and value names match without regard to case, non-ASCII letters such as Ü and ü
// included. The second write updates the existing line and keeps the first spelling of both names.
TEST_F(IniStoreTest, NamesCompareCaseInsensitively) {
    CIniSettingsStore store = Portable();
    ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("AutoSave"), 1));
    ASSERT_TRUE(store.WriteInt(QStringLiteral("SETTINGS"), QStringLiteral("autosave"), 0));
    EXPECT_EQ(Lines(), (QList<QByteArray>{"[Settings]", "AutoSave=0"}));
    EXPECT_EQ(store.ReadInt(QStringLiteral("sEtTiNgS"), QStringLiteral("AUTOSAVE")), 0);
    ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("Ü"), QStringLiteral("x")));
    EXPECT_EQ(store.ReadText(kSec, QStringLiteral("ü")), QStringLiteral("x"));
    ASSERT_TRUE(store.DeleteValue(kSec, QStringLiteral("ü")));
    ASSERT_TRUE(store.DeleteSection(QStringLiteral("settings")));
    EXPECT_TRUE(store.Sections().isEmpty());
    // Deleting the last section leaves no lines at all, not even an empty header.
    EXPECT_TRUE(Lines().isEmpty());
}

// A nullopt text deletes both the plain and the extended line. A null QString name deletes the
// whole section and ignores the text. Deleting what is absent still returns true.
TEST_F(IniStoreTest, NullTextDeletesTheValueAndNullNameTheSection) {
    CIniSettingsStore store = Portable();
    ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("A"), QStringLiteral("1")));
    ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("B"), QStringLiteral("tab\t")));
    ASSERT_TRUE(store.WriteText(QStringLiteral("Other"), QStringLiteral("C"), QStringLiteral("3")));
    // An empty text is a value, not a deletion.
    ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("E"), QString()));
    EXPECT_EQ(store.ReadText(kSec, QStringLiteral("E")), QString(""));

    ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("B"), std::nullopt));
    EXPECT_EQ(store.ReadText(kSec, QStringLiteral("B")), std::nullopt);
    EXPECT_TRUE(LinesNamed("B").isEmpty()); // the extended line went too
    // A null name, not an empty one: the refusal test shows that an empty name is rejected.
    ASSERT_TRUE(store.WriteText(kSec, QString(), QStringLiteral("ignored")));
    EXPECT_EQ(store.Sections(), QStringList{QStringLiteral("Other")});
    EXPECT_EQ(store.ReadText(QStringLiteral("Other"), QStringLiteral("C")), QStringLiteral("3"));
    // Deleting what is absent succeeds.
    EXPECT_TRUE(store.DeleteValue(kSec, QStringLiteral("A")));
    EXPECT_TRUE(store.DeleteSection(QStringLiteral("Nowhere")));
}

// The refused forms: a name containing '=' or a line break, starting with '[' or a blank, empty,
// or holding U+0416 (while Ü was accepted above); and a section containing ']' or CR, empty, or
// ending in a blank. All three writers must refuse them, and the file must stay byte for byte the
// same.
TEST_F(IniStoreTest, NamesTheLayoutCannotHoldAreRefused) {
    CIniSettingsStore store = Portable();
    ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("Keep"), 1));
    const QByteArray before = ReadFileBytes(FilePath());
    struct Case {
        QString section;
        QString name;
    } cases[] = {
        {kSec, QStringLiteral("a=b")},
        {kSec, QStringLiteral("[x")},
        {kSec, QStringLiteral("")},
        {kSec, QStringLiteral(" x")},
        {kSec, QStringLiteral("a\nb")},
        {kSec, QString::fromUtf16(u"\u0416")},
        {QStringLiteral("a]b"), QStringLiteral("x")},
        {QStringLiteral(""), QStringLiteral("x")},
        {QStringLiteral("S\r"), QStringLiteral("x")},
        {QStringLiteral("x "), QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section.toStdString() + "/" + c.name.toStdString());
        EXPECT_FALSE(store.WriteInt(c.section, c.name, 1));
        EXPECT_FALSE(store.WriteText(c.section, c.name, QStringLiteral("x")));
        EXPECT_FALSE(store.WriteBinary(c.section, c.name, "x"));
    }
    EXPECT_EQ(ReadFileBytes(FilePath()), before);
}

// ValueNames reports the stored key, so an extended value shows as Name|ex, and StoredForm must be
// asked by that key. The plain key of an extended value gives nullopt. Sections are listed in the
// order first written, and StoredForm returns the escaped or quoted text as it is on disk.
TEST_F(IniStoreTest, ListsSectionsNamesAndStoredForms) {
    CIniSettingsStore store = Portable();
    ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("HKUser"), 0x60070));
    ASSERT_TRUE(
        store.WriteText(kSec, QStringLiteral("InfoBarTxt"), QString::fromUtf8("\xC3\xA9\t")));
    ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("Q"), QStringLiteral(" q")));
    ASSERT_TRUE(store.WriteBinary(QStringLiteral("StdButtons"), QStringLiteral("Cfg"), "\x3C"));
    EXPECT_EQ(store.Sections(), (QStringList{kSec, QStringLiteral("StdButtons")}));
    EXPECT_EQ(store.ValueNames(QStringLiteral("settings")),
              (QStringList{QStringLiteral("HKUser"), QStringLiteral("InfoBarTxt|ex"),
                           QStringLiteral("Q")}));
    EXPECT_EQ(store.StoredForm(kSec, QStringLiteral("InfoBarTxt|ex")),
              QString::fromUtf8("\xC3\xA9\\t"));
    EXPECT_EQ(store.StoredForm(kSec, QStringLiteral("Q")), QStringLiteral("\" q\""));
    EXPECT_EQ(store.StoredForm(QStringLiteral("StdButtons"), QStringLiteral("Cfg")),
              QStringLiteral("MD"));
    EXPECT_EQ(store.StoredForm(kSec, QStringLiteral("InfoBarTxt")), std::nullopt);
}

// Two stores on one path stand for two processes; each read goes to the file, so neither store
// works from a stale copy.
TEST_F(IniStoreTest, ReadsSeeWhatAnotherProcessWrote) {
    CIniSettingsStore mine = Portable();
    CIniSettingsStore theirs = Portable();
    ASSERT_TRUE(mine.WriteInt(kSec, QStringLiteral("ExitWithBrowser"), 0));
    EXPECT_EQ(theirs.ReadInt(kSec, QStringLiteral("ExitWithBrowser")), 0);
    ASSERT_TRUE(theirs.WriteInt(kSec, QStringLiteral("ExitWithBrowser"), 1));
    EXPECT_EQ(mine.ReadInt(kSec, QStringLiteral("ExitWithBrowser")), 1);

    // A hand edit of the same size in place is seen too.
    ASSERT_TRUE(WriteFileBytes(FilePath(), "[Settings]\r\nExitWithBrowser=0\r\n"));
    EXPECT_EQ(mine.ReadInt(kSec, QStringLiteral("ExitWithBrowser")), 0);

    // A write keeps what the other process changed meanwhile.
    ASSERT_TRUE(theirs.WriteInt(kSec, QStringLiteral("Other"), 5));
    ASSERT_TRUE(mine.WriteInt(kSec, QStringLiteral("Mine"), 6));
    EXPECT_EQ(theirs.ReadInt(kSec, QStringLiteral("Other")), 5);
    EXPECT_EQ(theirs.ReadInt(kSec, QStringLiteral("Mine")), 6);

    // The file removed: everything reads as absent.
    ASSERT_TRUE(QFile::remove(FilePath()));
    EXPECT_EQ(mine.ReadInt(kSec, QStringLiteral("Mine")), std::nullopt);
}

// Inside a CSettingsBatch, writes and deletes change what the store reads, but nothing reaches
// disk until the outermost batch ends; closing the inner batch writes nothing. A is written and
// then deleted within the batch, so the file holds only B and C.
TEST_F(IniStoreTest, BatchWritesTheFileOnceAtTheOutermostEnd) {
    CIniSettingsStore store = Portable();
    {
        CSettingsBatch outer(store);
        ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("A"), 1));
        {
            CSettingsBatch inner(store);
            ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("B"), QStringLiteral("two")));
        }
        ASSERT_TRUE(store.DeleteValue(kSec, QStringLiteral("A")));
        ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("C"), 3));
        EXPECT_FALSE(QFileInfo::exists(FilePath())); // nothing on disk yet
        EXPECT_EQ(store.ReadText(kSec, QStringLiteral("B")), QStringLiteral("two"));
        // End reports whether the one write of the whole batch succeeded.
        EXPECT_TRUE(outer.End());
    }
    EXPECT_EQ(Lines(), (QList<QByteArray>{"[Settings]", "B=two", "C=3"}));
}

// A write that changes nothing (the same value under another case of name) and the deletion of an
// absent value must not rewrite the file; comparing inodes catches a replacement of the file.
TEST_F(IniStoreTest, WritingTheSameValueLeavesTheFileAlone) {
    CIniSettingsStore store = Portable();
    ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("A"), 1));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(FilePath()).constData(), &before), 0);
    ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("a"), 1));
    ASSERT_TRUE(store.DeleteValue(kSec, QStringLiteral("Absent")));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(FilePath()).constData(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(IniStoreTest, DamagedFilesReadAsDefaultsAndTheNextSaveIsClean) {
    // A fixed seed makes the junk the same on every run.
    std::mt19937 random(1234);
    QByteArray junk;
    for (int i = 0; i < 20000; ++i)
        junk.append(static_cast<char>(random() & 0xFF));
    const QByteArray hugeLine = "Big=" + QByteArray(1024 * 1024, 'x');
    struct Case {
        const char* what;
        QByteArray content;
        std::optional<int> a; // what Settings/A reads as
    } cases[] = {
        {"binary junk", junk, std::nullopt},
        {"junk then a good section", junk + "\r\n[Settings]\r\nA=4\r\n", 4},
        {"NUL bytes end lines", Bytes("[Settings]\r\nA=1\0\0\0garbage\r\nB=2\r\n"), 1},
        {"NUL inside a section name", Bytes("[Sett\0ings]\r\nA=1\r\n"), std::nullopt},
        {"1 MB line", "[Settings]\r\n" + hugeLine + "\r\nA=3\r\n", 3},
        {"lines without '='", "[Settings]\r\ngarbage\r\nA=5\r\n=novalue\r\n]\r\n[\r\nB=1\r\n", 5},
        {"no section", "A=1\r\nB=2\r\n", std::nullopt},
        {"unclosed section header", "[Settings\r\nA=6\r\n", 6},
        {"lone CR line ends", "[Settings]\rA=7\rB=8", 7},
        {"section repeated", "[Settings]\r\nA=8\r\n[settings]\r\nA=9\r\nZ=1\r\n", 8},
    };
    // A clean line is a [section] header, a name=value line whose name starts with neither '=' nor
    // '[', or an empty line.
    const QRegularExpression cleanLine(
        QStringLiteral("^(\\[[^\\]\\r\\n]+\\]|[^=\\[\\r\\n][^=\\r\\n]*=[^\\r\\n]*|)$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(FilePath(), c.content));
        CIniSettingsStore store = Portable();
        EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("A")), c.a);
        EXPECT_EQ(store.GetInt(kSec, QStringLiteral("Missing"), 42), 42);
        EXPECT_EQ(store.GetText(kSec, QStringLiteral("InfoBarTxt"), QStringLiteral("dflt")),
                  QStringLiteral("dflt"));
        // Listing the sections must also cope with the damaged content.
        store.Sections();
        ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("Saved"), 1));
        const QByteArray written = ReadFileBytes(FilePath());
        // No NUL, junk or broken line may survive into the rewritten file.
        EXPECT_FALSE(written.contains('\0'));
        for (const QByteArray& line : written.split('\n')) {
            const QString text = QString::fromLatin1(line.endsWith('\r') ? line.chopped(1) : line);
            EXPECT_TRUE(cleanLine.match(text).hasMatch()) << text.left(80).toStdString();
        }
        // A fresh store reads back both the new value and A, so the rewrite kept whatever A the
        // damaged file held.
        CIniSettingsStore again = Portable();
        EXPECT_EQ(again.ReadInt(kSec, QStringLiteral("Saved")), 1);
        EXPECT_EQ(again.ReadInt(kSec, QStringLiteral("A")), c.a);
    }
}

// The 4095 cut also applies when reading: the portable store returns 4095 characters of the 1 MiB
// value, while the user store returns all of it.
TEST_F(IniStoreTest, HugeLineIsCutInPortableModeOnly) {
    const QByteArray hugeLine = "Big=" + QByteArray(1024 * 1024, 'x');
    ASSERT_TRUE(WriteFileBytes(FilePath(), "[Settings]\r\n" + hugeLine + "\r\n"));
    EXPECT_EQ(Portable().ReadText(kSec, QStringLiteral("Big"))->size(), 4095);
    EXPECT_EQ(CIniSettingsStore(FilePath()).ReadText(kSec, QStringLiteral("Big"))->size(),
              1024 * 1024);
}

TEST_F(IniStoreTest, FailedWriteLeavesTheOldFileIntact) {
    CIniSettingsStore store = Portable();
    ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("Keep"), QStringLiteral("old")));
    const QByteArray before = ReadFileBytes(FilePath());
    {
        // The failing writes happen while limit is in scope. Both the direct write and the batch's
        // End report false, and the file keeps its old bytes.
        FileSizeLimit limit(256);
        EXPECT_FALSE(store.WriteText(kSec, QStringLiteral("Big"), QString(10000, u'y')));
        CSettingsBatch batch(store);
        store.WriteText(kSec, QStringLiteral("Big2"), QString(10000, u'z'));
        EXPECT_FALSE(batch.End());
    }
    EXPECT_EQ(ReadFileBytes(FilePath()), before);
    // Hidden files are listed too, so a dot-named leftover is also caught.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("options.dat")}); // no temporary file left
    // The store reads what is on disk, not the write that failed.
    EXPECT_EQ(store.ReadText(kSec, QStringLiteral("Big")), std::nullopt);
    EXPECT_EQ(store.ReadText(kSec, QStringLiteral("Keep")), QStringLiteral("old"));
    // And it writes again once it can.
    EXPECT_TRUE(store.WriteInt(kSec, QStringLiteral("After"), 1));
    EXPECT_EQ(Portable().ReadInt(kSec, QStringLiteral("After")), 1);
}

TEST_F(IniStoreTest, FolderNotWritableLeavesTheOldFileIntact) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; covered by the size-limit test";
    CIniSettingsStore store = Portable();
    ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("Keep"), 1));
    const QByteArray before = ReadFileBytes(FilePath());
    // Only the folder loses write permission; the file keeps its own. The write fails all the
    // same, and the old bytes stay.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(store.WriteInt(kSec, QStringLiteral("New"), 2));
    // Write permission is restored so QTemporaryDir can remove the folder afterwards.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadFileBytes(FilePath()), before);
}

// The one-argument constructor on a path whose folders are missing: reading gives absent, and the
// first write creates the folders and writes CRLF lines.
TEST_F(IniStoreTest, UserFileFolderIsCreated) {
    const QString path = dir.filePath(QStringLiteral("cfg/Ombrix/Tessel/settings.ini"));
    CIniSettingsStore store(path);
    EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("A")), std::nullopt);
    ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("A"), 1));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[Settings]\r\nA=1\r\n"));
}

TEST_F(IniStoreTest, OnlyTheFirstPartOfAHugeFileIsRead) {
    // Values just inside and just beyond the read limit; a file that grows is read again.
    QByteArray content = "[Settings]\r\nFirst=1\r\n";
    // The 8 bytes left over are the filler's CRLF (2) plus "In=2\r\n" (6), so the file ends
    // exactly at kMaxFileSize.
    content += QByteArray(CIniSettingsStore::kMaxFileSize - content.size() - 8, ';') + "\r\n";
    content += "In=2\r\n"; // ends exactly at the limit
    ASSERT_EQ(content.size(), CIniSettingsStore::kMaxFileSize);
    ASSERT_TRUE(WriteFileBytes(FilePath(), content));
    CIniSettingsStore store = Portable();
    EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("First")), 1);
    EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("In")), 2);
    // The file is rewritten with Out beyond the limit: In still reads, and Out does not, because
    // only the first kMaxFileSize bytes are parsed.
    ASSERT_TRUE(WriteFileBytes(FilePath(), content + "Out=3\r\n"));
    EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("In")), 2);
    EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("Out")), std::nullopt);
    EXPECT_EQ(store.ValueNames(kSec), QStringList({QStringLiteral("First"), QStringLiteral("In")}));
}

// 150000 values with LF-only line ends. The store keeps kMaxValues of them, and the expected
// results put the boundary between V99999 and V100000; lookup ignores case, so "v99999" finds
// V99999.
TEST_F(IniStoreTest, FileWithVeryManyValuesIsReadUpToTheLimit) {
    QByteArray content = "[Settings]\r\n";
    for (int i = 0; i < 150000; ++i)
        content += "V" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    ASSERT_TRUE(WriteFileBytes(FilePath(), content));
    CIniSettingsStore store = Portable();
    EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("v99999")), 99999);
    EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("V100000")), std::nullopt);
    EXPECT_EQ(store.ValueNames(kSec).size(), CIniSettingsStore::kMaxValues);
}
