/*
 * Tests the binary archive format. `CArchiveWriter` writes little-endian primitives, counts and
 * texts with escaped length prefixes, and gives classes and objects numbers from one counter, so a
 * repeated object becomes a back-reference. `CArchiveReader` reads the stream against a
 * `CArchiveClassRegistry` and rebuilds the objects. It owns them until `Adopt` hands them out and
 * throws `CArchiveException` with a cause on bad input. The tests compare exact bytes at each size
 * boundary and refuse hostile lengths, references, nesting and object counts. They also cover the
 * ANSI code page and `CObjectNumbers`, a table from object address to number.
 */
#include "test_archive_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <unordered_map>

using namespace archive_test;
using Cause = CArchiveException::Cause;

namespace {

// Returns the cause of the `CArchiveException` the read throws. If nothing throws, the test fails
// and `BadFormat` is returned only so the function has a value.
template <class F> Cause CauseOf(F&& read) {
    try {
        read();
    } catch (const CArchiveException& e) {
        return e.GetCause();
    }
    ADD_FAILURE() << "no archive exception";
    return Cause::BadFormat;
}

} // namespace

// Values are written with no padding or tags: 0x1234 appears as 3412 and -2 as feffffff.
TEST(Archive, PrimitivesAreLittleEndianAndRoundTrip) {
    const CArchiveClassRegistry registry;
    CArchiveWriter w(registry);
    w.WriteByte(0xAB);
    w.WriteWord(0x1234);
    w.WriteInt(-2);
    w.WriteUInt(0x89ABCDEF);
    w.WriteUInt64(0x0102030405060708ull);
    w.WriteDouble(1.5);
    // A date is a 4-byte status, here 2 for `Null`, followed by its double.
    w.WriteDateTime({CArchiveDateTime::Null, -1.25});
    EXPECT_EQ(w.Data().toHex(), QByteArray("ab"
                                           "3412"
                                           "feffffff"
                                           "efcdab89"
                                           "0807060504030201"
                                           "000000000000f83f"
                                           "02000000"
                                           "000000000000f4bf"));

    CArchiveReader r(registry, w.Data());
    EXPECT_EQ(r.ReadByte(), 0xAB);
    EXPECT_EQ(r.ReadWord(), 0x1234);
    EXPECT_EQ(r.ReadInt(), -2);
    EXPECT_EQ(r.ReadUInt(), 0x89ABCDEFu);
    EXPECT_EQ(r.ReadUInt64(), 0x0102030405060708ull);
    EXPECT_EQ(r.ReadDouble(), 1.5);
    EXPECT_EQ(r.ReadDateTime(), (CArchiveDateTime{CArchiveDateTime::Null, -1.25}));
    EXPECT_TRUE(r.AtEnd());
    // Reading past the end throws `EndOfFile` rather than returning zero.
    EXPECT_EQ(CauseOf([&] { r.ReadByte(); }), Cause::EndOfFile);
}

// Counts below 0xFFFF take one word. From 0xFFFF up, the word ffff acts as an escape followed by a
// 4-byte count. For example, 70000 = 0x11170 gives ffff 70110100, and counts past 32 bits cannot
// be written.
TEST(Archive, CountsUseTheWordOrTheEscapedInt) {
    struct Case {
        quint64 count;
        const char* hex;
    } cases[] = {
        {0, "0000"},
        {1, "0100"},
        {0xFFFE, "feff"},
        {0xFFFF, "ffffffff0000"},
        {70000, "ffff70110100"},
        {0xFFFFFFFFu, "ffffffffffff"},
    };
    const CArchiveClassRegistry registry;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        CArchiveWriter w(registry);
        w.WriteCount(c.count);
        EXPECT_EQ(w.Data().toHex(), QByteArray(c.hex));
        CArchiveReader r(registry, w.Data());
        EXPECT_EQ(r.ReadCount(), c.count);
        EXPECT_TRUE(r.AtEnd());
    }
    CArchiveWriter w(registry);
    EXPECT_THROW(w.WriteCount(0x100000000ull), CArchiveException);
}

// A length up to 254 fits in one byte. Byte ff escapes to a word that reaches 65533. Lengths 65534
// and 65535 need ff ffff and a 4-byte length, because the word fffe after ff is the wide marker
// and ffff escapes further.
TEST(Archive, TextLengthPrefixesAtEveryBoundary) {
    struct Case {
        qsizetype length;
        const char* prefix; // hex of the prefix of the UTF-8 form
    } cases[] = {
        {0, "00"},
        {1, "01"},
        {254, "fe"},
        {255, "ffff00"},
        {256, "ff0001"},
        {65533, "fffdff"},
        {65534, "fffffffeff0000"},
        {65535, "ffffffffff0000"},
        {65536, "ffffff00000100"},
        {70000, "ffffff70110100"},
    };
    const CArchiveClassRegistry registry;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        QString text(c.length, QChar(u'a'));
        // A digit every 7 characters keeps the text from being uniform, so a shifted read would
        // not compare equal.
        for (qsizetype i = 0; i < text.size(); i += 7)
            text[i] = QChar(char16_t(u'0' + i % 10));
        const QByteArray prefix = Hex(c.prefix);

        CArchiveWriter w(registry);
        w.WriteText(text);
        w.WriteWideText(text);
        w.WriteAnsiText(text);
        const QByteArray& data = w.Data();
        // The UTF-8 and ANSI forms each take prefix plus length bytes, and the wide form a 3-byte
        // marker, the prefix and 2 bytes per character. For length 1 that is 2 + 2 + 3 + 1 + 2 =
        // 10 bytes.
        ASSERT_EQ(data.size(), (prefix.size() + c.length) * 2 + 3 + prefix.size() + c.length * 2);
        EXPECT_EQ(data.left(prefix.size()).toHex(), prefix.toHex());
        const qsizetype wideAt = prefix.size() + c.length;
        EXPECT_EQ(data.mid(wideAt, 3 + prefix.size()).toHex(),
                  (QByteArray("fffeff") + prefix.toHex()));

        CArchiveReader r(registry, data);
        EXPECT_EQ(r.ReadText(), text);
        EXPECT_EQ(r.ReadWideText(), text);
        EXPECT_EQ(r.ReadWideText(), text); // the unmarked ANSI form
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(Archive, TextEncodings) {
    const CArchiveClassRegistry registry;
    const QString nonAscii = QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c \U0001F600");
    // In the non-ASCII cases, UTF-8 counts 19 bytes (0x13) while wide text counts 11 UTF-16 units,
    // the emoji taking two. ANSI writes the euro sign as 80 and é as e9. A marked wide text read
    // by the UTF-8 reader is mapped to bytes through the code page and then decoded as UTF-8, so
    // Ã© becomes é.
    struct Case {
        const char* name;
        std::function<void(CArchiveWriter&)> write;
        const char* hex;
        std::function<QString(CArchiveReader&)> read;
        QString expected;
    } cases[] = {
        {"empty UTF-8", [](CArchiveWriter& w) { w.WriteText({}); }, "00",
         [](CArchiveReader& r) { return r.ReadText(); }, QString()},
        {"empty wide", [](CArchiveWriter& w) { w.WriteWideText({}); }, "fffeff00",
         [](CArchiveReader& r) { return r.ReadWideText(); }, QString()},
        {"ASCII UTF-8", [](CArchiveWriter& w) { w.WriteText("abc"); }, "03616263",
         [](CArchiveReader& r) { return r.ReadText(); }, "abc"},
        {"ASCII wide", [](CArchiveWriter& w) { w.WriteWideText("ab"); }, "fffeff0261006200",
         [](CArchiveReader& r) { return r.ReadWideText(); }, "ab"},
        {"non-ASCII UTF-8", [&](CArchiveWriter& w) { w.WriteText(nonAscii); },
         "13 47 72 c3bc c39f 65 20 e697a5 e69cac 20 f09f9880",
         [](CArchiveReader& r) { return r.ReadText(); }, nonAscii},
        {"non-ASCII wide", [&](CArchiveWriter& w) { w.WriteWideText(nonAscii); },
         "fffeff0b 4700 7200 fc00 df00 6500 2000 e565 2c67 2000 3dd8 00de",
         [](CArchiveReader& r) { return r.ReadWideText(); }, nonAscii},
        {"ANSI read by the wide reader",
         [](CArchiveWriter& w) { w.WriteAnsiText("\u20ac caf\u00e9"); }, "0680206361 66e9",
         [](CArchiveReader& r) { return r.ReadWideText(); }, QStringLiteral("\u20ac caf\u00e9")},
        {"marked wide read by the UTF-8 reader goes through the ANSI code page",
         [](CArchiveWriter& w) { w.WriteWideText(QStringLiteral("\u00c3\u00a9x")); },
         "fffeff03c300a9007800", [](CArchiveReader& r) { return r.ReadText(); },
         QStringLiteral("\u00e9x")},
        {"unmarked UTF-8 bytes", [](CArchiveWriter& w) { w.WriteText(QStringLiteral("\u00e9")); },
         "02c3a9", [](CArchiveReader& r) { return r.ReadText(); }, QStringLiteral("\u00e9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArchiveWriter w(registry);
        c.write(w);
        QByteArray expectedHex(c.hex);
        expectedHex.replace(' ', "");
        EXPECT_EQ(w.Data().toHex(), expectedHex);
        CArchiveReader r(registry, w.Data());
        EXPECT_EQ(c.read(r), c.expected);
        EXPECT_TRUE(r.AtEnd());
    }
}

// The reader also takes prefixes longer than the writer would choose: a 64-bit length after ff
// ffff ffffffff, and ff plus a word for a length of 2.
TEST(Archive, ReaderAcceptsTheLongestPrefixForms) {
    const CArchiveClassRegistry registry;
    struct Case {
        const char* name;
        const char* hex;
        bool wideReader;
        QString expected;
    } cases[] = {
        {"64-bit length", "ff ffff ffffffff 0300000000000000 616263", false, "abc"},
        {"64-bit wide length", "fffeff ff ffff ffffffff 0200000000000000 61006200", true, "ab"},
        {"long form of a short length", "ff0200 6869", false, "hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray hex(c.hex);
        hex.replace(' ', "");
        CArchiveReader r(registry, QByteArray::fromHex(hex));
        EXPECT_EQ(c.wideReader ? r.ReadWideText() : r.ReadText(), c.expected);
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(Archive, ByteAndIntArraysAtTheCountBoundary) {
    const CArchiveClassRegistry registry;
    for (qsizetype n :
         {qsizetype(0), qsizetype(3), qsizetype(65534), qsizetype(65535), qsizetype(70000)}) {
        SCOPED_TRACE(n);
        QByteArray bytes(n, Qt::Uninitialized);
        QList<qint32> ints;
        for (qsizetype i = 0; i < n; ++i) {
            bytes[i] = static_cast<char>(i * 7);
            ints.append(static_cast<qint32>(i * 1000003));
        }
        CArchiveWriter w(registry);
        w.WriteByteArray(bytes);
        w.WriteIntArray(ints);
        // An array is its count plus 1 byte per byte element or 4 per int, so 5 bytes per index
        // over both arrays. For 70000 that is 2 × 6 + 350000 bytes.
        const qsizetype countSize = n < 0xFFFF ? 2 : 6;
        EXPECT_EQ(w.Data().size(), 2 * countSize + n * 5);
        CArchiveReader r(registry, w.Data());
        EXPECT_EQ(r.ReadByteArray(), bytes);
        EXPECT_EQ(r.ReadIntArray(), ints);
        EXPECT_TRUE(r.AtEnd());
    }
}

// A new class is written as ffff, its version word, its name length word and the name, then the
// record. Classes and objects share one counter from 1, so the class is 1 and its object 2. A
// later object of a known class gives the class number with the top bit set (0x8001 as 0180), and
// null is 0000.
TEST(Archive, ObjectTagsShareOneNumbering) {
    const CArchiveClassRegistry registry = MakeRegistry();
    TLeaf a{7};
    TLeaf b{8};
    CArchiveWriter w(registry);
    w.WriteObject(&a);             // class 1, object 2
    w.WriteObject(&a);             // back-reference 2
    w.WriteObject(&b);             // class reference 0x8001, object 3
    w.WriteObject<TLeaf>(nullptr); // no object
    w.WriteObject(&b);             // back-reference 3
    EXPECT_EQ(w.Data().toHex(), QByteArray("ffff0100050054 4c656166 07000000"
                                           "0200"
                                           "0180 08000000"
                                           "0000"
                                           "0300")
                                    .replace(' ', ""));

    CArchiveReader r(registry, w.Data());
    TLeaf* ra = r.ReadObject<TLeaf>();
    ASSERT_NE(ra, nullptr);
    EXPECT_EQ(ra->Value, 7);
    EXPECT_EQ(r.ReadObject<TLeaf>(), ra);
    TLeaf* rb = r.ReadObject<TLeaf>();
    ASSERT_NE(rb, nullptr);
    EXPECT_NE(rb, ra);
    EXPECT_EQ(rb->Value, 8);
    EXPECT_EQ(r.ReadObject<TLeaf>(), nullptr);
    EXPECT_EQ(r.ReadObject<TLeaf>(), rb);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.Owns(ra)); // unadopted: the reader deletes them
}

// The class takes 1, so the leaves take 2 to 0x8000. The number 0x7FFF is written as the escape
// ff7f plus 4 bytes. A class reference to 0x8001 cannot carry its flag in a word, so it becomes
// ff7f plus the number with bit 31 set (01800080).
TEST(Archive, BigNumbersUseTheEscapedForms) {
    const CArchiveClassRegistry registry = MakeRegistry();
    // 0x7FFF leaves take numbers 2 .. 0x8000; the node class then gets 0x8001.
    std::vector<TLeaf> leaves(0x7FFF);
    QList<TLeaf*> leafPointers;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        leaves[i].Value = static_cast<qint32>(i);
        leafPointers.append(&leaves[i]);
    }
    TNode first("first");
    TNode second("second");
    CArchiveWriter w(registry);
    w.WriteObjectArray(leafPointers);
    w.WriteObject(&leaves[0x7FFC]); // number 0x7FFE: the short form
    const qsizetype shortAt = w.Data().size();
    w.WriteObject(&leaves[0x7FFD]); // number 0x7FFF: the long form
    const qsizetype longAt = w.Data().size();
    w.WriteObject(&first); // new class 0x8001, object 0x8002
    const qsizetype secondAt = w.Data().size();
    w.WriteObject(&second); // class reference in the long form
    const QByteArray& data = w.Data();
    EXPECT_EQ(data.mid(shortAt - 2, 2).toHex(), QByteArray("fe7f"));
    EXPECT_EQ(data.mid(longAt - 6, 6).toHex(), QByteArray("ff7fff7f0000"));
    EXPECT_EQ(data.mid(secondAt, 6).toHex(), QByteArray("ff7f01800080"));

    CArchiveReader r(registry, data);
    const QList<TLeaf*> read = r.ReadObjectArray<TLeaf>();
    ASSERT_EQ(read.size(), 0x7FFF);
    EXPECT_EQ(read[0x1234]->Value, 0x1234);
    EXPECT_EQ(r.ReadObject<TLeaf>(), read[0x7FFC]);
    EXPECT_EQ(r.ReadObject<TLeaf>(), read[0x7FFD]);
    TNode* rf = r.ReadObject<TNode>();
    TNode* rs = r.ReadObject<TNode>();
    ASSERT_TRUE(rf && rs);
    EXPECT_EQ(rf->Name, "first");
    EXPECT_EQ(rs->Name, "second");
    EXPECT_TRUE(r.AtEnd());
}

TEST(Archive, ObjectArraysOfMoreThan65535Elements) {
    const CArchiveClassRegistry registry = MakeRegistry();
    TNode root("root");
    for (int i = 0; i < 70000; ++i)
        root.Children.append(new TNode(QString::number(i)));
    CArchiveWriter w(registry);
    w.WriteObject(&root);
    CArchiveReader r(registry, w.Data());
    // `Adopt` takes the root out of the reader's ownership, so the `unique_ptr` is what frees it.
    TNode* read = r.Adopt(r.ReadObject<TNode>());
    std::unique_ptr<TNode> owner(read);
    ASSERT_EQ(read->Children.size(), 70000);
    EXPECT_EQ(read->Children[69999]->Name, "69999");
    EXPECT_TRUE(r.AtEnd());
}

TEST(Archive, AnObjectWrittenFirstAndReferencedInsideTheTreeIsOneObject) {
    // As the current folder: written in full first, then as a back-reference in its parent.
    const CArchiveClassRegistry registry = MakeRegistry();
    auto root = std::make_unique<TNode>("root");
    TNode* current = new TNode("current");
    current->Children.append(new TNode("child"));
    root->Children.append(current);
    root->Ref = current;
    CArchiveWriter w(registry);
    w.WriteObject(current);
    w.WriteObject(root.get());

    std::unique_ptr<TNode> readRoot;
    TNode* readCurrent = nullptr;
    {
        CArchiveReader r(registry, w.Data());
        // The current node is read in full first. The root then finds it by back-reference, both
        // as its child and as `Ref`.
        readCurrent = r.ReadObject<TNode>();
        readRoot.reset(r.Adopt(r.ReadObject<TNode>()));
        EXPECT_FALSE(r.Owns(readCurrent)); // the root took it
        EXPECT_TRUE(r.HasRead(readCurrent));
    }
    ASSERT_EQ(readRoot->Children.size(), 1);
    EXPECT_EQ(readRoot->Children[0], readCurrent);
    EXPECT_EQ(readRoot->Ref, readCurrent);
    EXPECT_EQ(readCurrent->Children[0]->Name, "child");
}

// Written at version 1 and read with a registry at version 2, the record still sees 1.
TEST(Archive, StoredClassVersionReachesTheRecord) {
    const CArchiveClassRegistry oldRegistry = MakeRegistry(1);
    const CArchiveClassRegistry registry = MakeRegistry(2);
    TNode node("n");
    CArchiveWriter w(oldRegistry);
    w.WriteObject(&node);
    EXPECT_EQ(w.Data().mid(2, 2).toHex(), QByteArray("0100"));
    CArchiveReader r(registry, w.Data());
    EXPECT_EQ(r.ReadObject<TNode>()->ReadVersion, 1u);
    // Called when no record is being read, `StoredClassVersion` throws.
    EXPECT_THROW(r.StoredClassVersion(), CArchiveException);
}

TEST(Archive, ObjectErrorsThrowTheArchiveException) {
    CArchiveClassRegistry other;
    other.Register<TLeaf>("TOther", 1, WriteLeaf, ReadLeaf);
    const CArchiveClassRegistry registry = MakeRegistry();
    TLeaf leaf{1};
    CArchiveWriter unknown(other);
    unknown.WriteObject(&leaf);
    const CArchiveClassRegistry newer = MakeRegistry(3);
    CArchiveWriter tooNew(newer);
    TNode node("n");
    tooNew.WriteObject(&node);

    // Refused here: references past the numbers handed out, class references to 0 or to an
    // object's number, object references to a class number, a 64-byte class name, and a record
    // whose text or object count runs past the data.
    struct Case {
        const char* name;
        QByteArray data;
        Cause cause;
    } cases[] = {
        {"unknown class name", unknown.Data(), Cause::BadClass},
        {"unsupported class version", tooNew.Data(), Cause::BadSchema},
        {"leaf where a node is expected", Hex("ffff0100050054 4c656166 07000000"), Cause::BadClass},
        {"back-reference beyond the table", Hex("0500"), Cause::BadIndex},
        {"long back-reference beyond the table", Hex("ff7f00000100"), Cause::BadIndex},
        {"class reference to nothing", Hex("0180"), Cause::BadIndex},
        {"class reference 0", Hex("0080"), Cause::BadIndex},
        {"object reference to a class entry",
         Hex("ffff0200050054 4e6f6465 00 0000 0000"
             "0100"),
         Cause::BadIndex},
        {"class reference to an object entry",
         Hex("ffff0200050054 4e6f6465 00 0000 0000"
             "0280"),
         Cause::BadIndex},
        {"class name too long", Hex("ffff01004000") + QByteArray(64, 'A'), Cause::BadClass},
        {"truncated class name", Hex("ffff0100050054 4e6f"), Cause::EndOfFile},
        {"text longer than the record", Hex("ffff0200050054 4e6f6465 05 6162"), Cause::BadLength},
        {"truncated record", Hex("ffff0200050054 4e6f6465 00 00"), Cause::EndOfFile},
        {"huge object count", Hex("ffff0200050054 4e6f6465 00 ffff f0ffffff 0000"),
         Cause::BadLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader for each case, so numbering starts over.
        CArchiveReader r(registry, c.data);
        // The first three cases hold one object; the reference cases start with the object
        // whose record the second read refers to.
        EXPECT_EQ(CauseOf([&] {
                      r.ReadObject<TNode>();
                      r.ReadObject<TNode>();
                  }),
                  c.cause);
    }
}

// Each length exceeds the remaining bytes, or overflows when doubled for wide text. The read must
// throw rather than reserve a buffer of that size.
TEST(Archive, HugeDeclaredLengthsAreRefusedBeforeAllocating) {
    const CArchiveClassRegistry registry;
    struct Case {
        const char* name;
        const char* hex;
        std::function<void(CArchiveReader&)> read;
    } cases[] = {
        {"text of 2^63 bytes", "ff ffff ffffffff 0000000000000080",
         [](CArchiveReader& r) { r.ReadText(); }},
        {"wide text whose byte size overflows", "fffeff ff ffff ffffffff 0100000000000080",
         [](CArchiveReader& r) { r.ReadWideText(); }},
        {"text of 4 GB", "fffffffeffffff", [](CArchiveReader& r) { r.ReadText(); }},
        {"text longer than the rest", "0a6162", [](CArchiveReader& r) { r.ReadText(); }},
        {"byte array of 4 GB", "fffffeffffff", [](CArchiveReader& r) { r.ReadByteArray(); }},
        {"int array of 4 GB", "fffffeffffff", [](CArchiveReader& r) { r.ReadIntArray(); }},
        {"int array one int short", "0200 01000000", [](CArchiveReader& r) { r.ReadIntArray(); }},
        {"repeated wide marker", "fffefffffe00", [](CArchiveReader& r) { r.ReadWideText(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray hex(c.hex);
        hex.replace(' ', "");
        CArchiveReader r(registry, QByteArray::fromHex(hex));
        EXPECT_THROW(c.read(r), CArchiveException);
    }
}

TEST(Archive, OwnershipCannotBeTakenTwiceOrByTheObjectItself) {
    const CArchiveClassRegistry registry = MakeRegistry();
    // A node containing itself: the writer numbers the object before its record, so the
    // child is a back-reference to the node being read.
    TNode self("self");
    self.Children.append(&self);
    CArchiveWriter selfWriter(registry);
    selfWriter.WriteObject(&self);
    self.Children.clear();

    // Two nodes that both hold the same child.
    TNode shared("shared");
    TNode a("a");
    TNode b("b");
    a.Children.append(&shared);
    b.Children.append(&shared);
    CArchiveWriter twiceWriter(registry);
    twiceWriter.WriteObject(&a);
    twiceWriter.WriteObject(&b);
    a.Children.clear();
    b.Children.clear();

    {
        CArchiveReader r(registry, selfWriter.Data());
        EXPECT_EQ(CauseOf([&] { r.ReadObject<TNode>(); }), Cause::BadIndex);
    }
    {
        CArchiveReader r(registry, twiceWriter.Data());
        EXPECT_NE(r.ReadObject<TNode>(), nullptr);
        // The second node's child refers to the object the first node already took, so taking it
        // again is `BadIndex`.
        EXPECT_EQ(CauseOf([&] { r.ReadObject<TNode>(); }), Cause::BadIndex);
    }
    {
        CArchiveReader r(registry, twiceWriter.Data());
        TLeaf stranger;
        // Adopting an object the reader never made throws.
        EXPECT_THROW(r.Adopt(&stranger), CArchiveException);
    }
}

TEST(Archive, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
    const CArchiveClassRegistry registry = MakeRegistry();
    // A chain of exactly `DefaultMaxDepth` nodes reads, and one node more throws `Overflow`
    // instead of recursing deeper.
    for (int depth : {CArchiveReader::DefaultMaxDepth, CArchiveReader::DefaultMaxDepth + 1}) {
        SCOPED_TRACE(depth);
        auto root = std::make_unique<TNode>("0");
        TNode* tip = root.get();
        for (int i = 1; i < depth; ++i) {
            tip->Children.append(new TNode(QString::number(i)));
            tip = tip->Children[0];
        }
        CArchiveWriter w(registry);
        w.WriteObject(root.get());
        CArchiveReader r(registry, w.Data());
        if (depth <= CArchiveReader::DefaultMaxDepth) {
            std::unique_ptr<TNode> read(r.Adopt(r.ReadObject<TNode>()));
            EXPECT_EQ(read->Children[0]->Children[0]->Name, "2");
            // Free the chain read without deep recursion.
            while (!read->Children.isEmpty()) {
                std::unique_ptr<TNode> next(read->Children.takeFirst());
                // After the swap, `next` holds the old head with its `Children` already emptied,
                // so freeing it never recurses.
                std::swap(read, next);
            }
        } else {
            EXPECT_EQ(CauseOf([&] { r.ReadObject<TNode>(); }), Cause::Overflow);
        }
        // Free the chain without deep recursion.
        while (!root->Children.isEmpty()) {
            std::unique_ptr<TNode> next(root->Children.takeFirst());
            std::swap(root, next);
        }
    }
}

// Every byte decodes to one character and encodes back to itself. Byte 80 becomes the euro sign,
// 81 keeps its own value and 9F becomes U+0178.
TEST(Archive, AnsiCodePageRoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = AnsiCodePage::Decode(all);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x81], QChar(0x81));
    EXPECT_EQ(text[0x9F], QChar(0x178));
    EXPECT_EQ(AnsiCodePage::Encode(text), all);
    // A character with no byte becomes ?, one per code point, so the emoji gives a single ?.
    EXPECT_EQ(AnsiCodePage::Encode(QStringLiteral("\u65e5\U0001F600x")), QByteArray("??x"));
}

// The stream holds one class entry and ten objects. A limit of 10 throws `Overflow` and 11 reads
// all ten.
TEST(Archive, TheNumberOfObjectsIsLimited) {
    const CArchiveClassRegistry registry = MakeRegistry();
    std::vector<TLeaf> leaves(10);
    QList<TLeaf*> pointers;
    for (TLeaf& leaf : leaves)
        pointers.append(&leaf);
    CArchiveWriter w(registry);
    w.WriteObjectArray(pointers); // one class and ten objects
    for (quint32 limit : {10u, 11u}) {
        SCOPED_TRACE(limit);
        CArchiveReader r(registry, w.Data());
        r.SetMaxObjects(limit);
        if (limit == 11u) {
            EXPECT_EQ(r.ReadObjectArray<TLeaf>().size(), 10);
        } else {
            EXPECT_EQ(CauseOf([&] { r.ReadObjectArray<TLeaf>(); }), Cause::Overflow);
        }
    }
}

// Objects can be adopted in any order. Afterwards the reader owns none of them but still reports
// each as read, and adopting one again throws.
TEST(Archive, ObjectsCanBeAdoptedInAnyOrder) {
    const CArchiveClassRegistry registry = MakeRegistry();
    std::vector<TLeaf> leaves(5);
    QList<TLeaf*> pointers;
    for (TLeaf& leaf : leaves)
        pointers.append(&leaf);
    CArchiveWriter w(registry);
    w.WriteObjectArray(pointers);
    CArchiveReader r(registry, w.Data());
    const QList<TLeaf*> read = r.ReadObjectArray<TLeaf>();
    ASSERT_EQ(read.size(), 5);
    std::vector<std::unique_ptr<TLeaf>> owners;
    // Out of order first, then the rest in order, then one a second time.
    for (int i : {3, 0, 1, 2, 4})
        owners.emplace_back(r.Adopt(read[i]));
    for (TLeaf* leaf : read) {
        EXPECT_FALSE(r.Owns(leaf));
        EXPECT_TRUE(r.HasRead(leaf));
    }
    EXPECT_THROW(r.Adopt(read[2]), CArchiveException);
    EXPECT_THROW(r.Adopt(read[3]), CArchiveException);
}

TEST(ObjectNumbers, FindsEveryEnteredObjectAndNothingElse) {
    // Objects of one size from the heap, as a reader makes them, and a dense array.
    std::vector<std::unique_ptr<TLeaf>> heap;
    std::vector<TLeaf> dense(5000);
    CObjectNumbers numbers;
    // Heap objects get odd numbers (1 + 2i) and array elements even ones (2 + 2i), interleaved, so
    // neither address pattern is entered alone.
    quint32 next = 1;
    for (int i = 0; i < 5000; ++i) {
        heap.push_back(std::make_unique<TLeaf>());
        numbers.Insert(heap.back().get(), next++);
        numbers.Insert(&dense[i], next++);
    }
    EXPECT_EQ(numbers.Size(), 10000u);
    for (int i = 0; i < 5000; ++i) {
        quint32 number = 0;
        ASSERT_TRUE(numbers.Lookup(heap[i].get(), number));
        EXPECT_EQ(number, quint32(1 + 2 * i));
        ASSERT_TRUE(numbers.Lookup(&dense[i], number));
        EXPECT_EQ(number, quint32(2 + 2 * i));
    }
    TLeaf stranger;
    quint32 number = 77;
    // A failed lookup leaves `number` untouched at 77.
    EXPECT_FALSE(numbers.Lookup(&stranger, number));
    EXPECT_FALSE(numbers.Lookup(nullptr, number));
    EXPECT_EQ(number, 77u);
    // A second entry for an address replaces the first.
    numbers.Insert(&dense[10], 99);
    EXPECT_EQ(numbers.Size(), 10000u);
    ASSERT_TRUE(numbers.Lookup(&dense[10], number));
    EXPECT_EQ(number, 99u);
    // A lookup in an empty table finds nothing.
    EXPECT_FALSE(CObjectNumbers().Lookup(&stranger, number));
}

// Erasing shifts later slots of a run back: after any mix of entries and erasures the table
// must agree with a plain map, including runs that wrap round the end of the table.
TEST(ObjectNumbers, AgreesWithAMapThroughEntriesAndErasures) {
    std::vector<char> objects(3000);
    CObjectNumbers numbers;
    std::unordered_map<const void*, quint32> expected;
    // A fixed seed keeps the sequence of steps repeatable.
    std::mt19937 random(7);
    for (int step = 0; step < 40000; ++step) {
        // Drawing from 3000 slots over 40000 steps sets and erases the same addresses many times.
        const void* object = &objects[random() % objects.size()];
        switch (random() % 3) {
        case 0:
        case 1: {
            bool added = false;
            // `added` reports whether this call created the entry. The returned reference lets the
            // number be set in place.
            quint32& number = numbers.NumberOf(object, added);
            EXPECT_EQ(added, expected.count(object) == 0);
            number = quint32(step);
            expected[object] = quint32(step);
            break;
        }
        default:
            EXPECT_EQ(numbers.Erase(object), expected.erase(object) == 1);
        }
        // Every 1000 steps every address is checked, both those present and those absent.
        if (step % 1000 == 0) {
            ASSERT_EQ(numbers.Size(), expected.size());
            for (const char& o : objects) {
                quint32 number = 0;
                const auto it = expected.find(&o);
                ASSERT_EQ(numbers.Lookup(&o, number), it != expected.end());
                if (it != expected.end()) {
                    ASSERT_EQ(number, it->second);
                }
            }
        }
    }
    // After `Clear` the table is empty and erasing reports that nothing was there.
    numbers.Clear();
    EXPECT_EQ(numbers.Size(), 0u);
    EXPECT_FALSE(numbers.Erase(&objects[0]));
}
