/*
 * Reads and writes a little-endian binary archive of scalars, counted arrays, length-prefixed
 * texts and objects tagged with class and object numbers drawn from one shared numbering. Classes
 * come from a CArchiveClassRegistry, by type when writing and by name when reading, and their
 * Write and Read callbacks call back into the writer or reader for their fields. The writer
 * numbers a class at its first occurrence and an object before its record, so later occurrences
 * become back-references. The reader rebuilds that numbering in m_table, owns each object it
 * creates until AdoptObject takes it over, and destroys the rest in its destructor.
 */
#include "store/archive/Archive.h"

#include "common/Cp1252Codec.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

using Cause = CArchiveException::Cause;

// Object tags of the archive.
constexpr quint16 NullTag = 0x0000;
// NewClassTag introduces a class record, the ClassTag bit marks a reference to a known class, and
// BigObjectTag is followed by a 32-bit tag in which BigClassTag plays the part of the ClassTag
// bit.
constexpr quint16 NewClassTag = 0xFFFF;
constexpr quint16 ClassTag = 0x8000;
constexpr quint16 BigObjectTag = 0x7FFF;
constexpr quint32 BigClassTag = 0x80000000u;

// Text length prefixes.
constexpr quint8 ByteEscape = 0xFF;
// After the escape byte, WideMarker announces UTF-16 text; otherwise lengths escalate from byte to
// word to 32 and 64 bits, each escape saying the next wider field follows.
constexpr quint16 WideMarker = 0xFFFE;
constexpr quint16 WordEscape = 0xFFFF;
constexpr quint32 UIntEscape = 0xFFFFFFFFu;

} // namespace

// ---------------------------------------------------------------------------------------------
// Code page

namespace AnsiCodePage {

QString Decode(const QByteArray& bytes) {
    return Cp1252::Decode(bytes);
}

QByteArray Encode(const QString& text) {
    return Cp1252::Encode(text);
}

} // namespace AnsiCodePage

// ---------------------------------------------------------------------------------------------
// Registry

void CArchiveClassRegistry::Add(CArchiveClass archiveClass) {
    for (auto& existing : m_classes)
        if (existing->Name == archiveClass.Name || existing->Type == archiveClass.Type) {
            *existing = std::move(archiveClass);
            return;
        }
    m_classes.push_back(std::make_unique<CArchiveClass>(std::move(archiveClass)));
}

const CArchiveClass* CArchiveClassRegistry::FindByName(const QByteArray& name) const {
    for (const auto& c : m_classes)
        if (c->Name == name)
            return c.get();
    return nullptr;
}

const CArchiveClass* CArchiveClassRegistry::FindByType(std::type_index type) const {
    for (const auto& c : m_classes)
        if (c->Type == type)
            return c.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Writer

CArchiveWriter::CArchiveWriter(const CArchiveClassRegistry& registry) : m_registry(registry) {}

void CArchiveWriter::WriteRaw(const char* data, qsizetype size) {
    // The memory archive grows in steps of 64 KB.
    const qsizetype needed = m_data.size() + size;
    if (needed > m_data.capacity())
        m_data.reserve((needed / 65536 + 1) * 65536);
    m_data.append(data, size);
}

void CArchiveWriter::WriteByte(quint8 value) {
    const char c = static_cast<char>(value);
    WriteRaw(&c, 1);
}

void CArchiveWriter::WriteWord(quint16 value) {
    char buf[2];
    qToLittleEndian(value, buf);
    WriteRaw(buf, 2);
}

void CArchiveWriter::WriteUInt(quint32 value) {
    char buf[4];
    qToLittleEndian(value, buf);
    WriteRaw(buf, 4);
}

void CArchiveWriter::WriteInt(qint32 value) {
    WriteUInt(static_cast<quint32>(value));
}

void CArchiveWriter::WriteUInt64(quint64 value) {
    char buf[8];
    qToLittleEndian(value, buf);
    WriteRaw(buf, 8);
}

void CArchiveWriter::WriteDouble(double value) {
    quint64 bits;
    // memcpy reinterprets the bits without breaking aliasing rules; ReadDouble reverses it.
    std::memcpy(&bits, &value, sizeof bits);
    WriteUInt64(bits);
}

void CArchiveWriter::WriteDateTime(const CArchiveDateTime& value) {
    WriteInt(value.Status);
    WriteDouble(value.Value);
}

void CArchiveWriter::WriteCount(quint64 count) {
    // 0xFFFF itself is the escape, so a count of exactly 0xFFFF takes the long form: the word
    // 0xFFFF, then the 32-bit value.
    if (count < 0xFFFF) {
        WriteWord(static_cast<quint16>(count));
        return;
    }
    if (count > 0xFFFFFFFFu)
        throw CArchiveException(Cause::Overflow, "count too large for the archive");
    WriteWord(0xFFFF);
    WriteUInt(static_cast<quint32>(count));
}

void CArchiveWriter::WriteLengthPrefix(quint64 length) {
    // E.g. length 300 writes the escape byte then the word 300; length 70000 writes the escape
    // byte, the word escape, then the 32-bit 70000.
    if (length < ByteEscape) {
        WriteByte(static_cast<quint8>(length));
        return;
    }
    WriteByte(ByteEscape);
    if (length < WideMarker) {
        WriteWord(static_cast<quint16>(length));
        return;
    }
    WriteWord(WordEscape);
    if (length < UIntEscape) {
        WriteUInt(static_cast<quint32>(length));
        return;
    }
    WriteUInt(UIntEscape);
    WriteUInt64(length);
}

void CArchiveWriter::WriteText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    WriteLengthPrefix(static_cast<quint64>(utf8.size()));
    WriteRaw(utf8.constData(), utf8.size());
}

void CArchiveWriter::WriteWideText(const QString& text) {
    // The escape and marker precede a normal length prefix, which counts UTF-16 units, not bytes.
    WriteByte(ByteEscape);
    WriteWord(WideMarker);
    WriteLengthPrefix(static_cast<quint64>(text.size()));
    QByteArray units(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), units.data());
    WriteRaw(units.constData(), units.size());
}

void CArchiveWriter::WriteAnsiText(const QString& text) {
    // The length counts bytes of the single-byte code page; ReadWideText decodes narrow text with
    // the same code page.
    const QByteArray bytes = AnsiCodePage::Encode(text);
    WriteLengthPrefix(static_cast<quint64>(bytes.size()));
    WriteRaw(bytes.constData(), bytes.size());
}

void CArchiveWriter::WriteByteArray(const QByteArray& bytes) {
    WriteCount(static_cast<quint64>(bytes.size()));
    WriteRaw(bytes.constData(), bytes.size());
}

void CArchiveWriter::WriteIntArray(const QList<qint32>& values) {
    WriteCount(static_cast<quint64>(values.size()));
    for (qint32 v : values)
        WriteInt(v);
}

const CArchiveClass& CArchiveWriter::ClassOf(std::type_index type) const {
    const CArchiveClass* c = m_registry.FindByType(type);
    // An unregistered type throws BadClass.
    if (!c)
        throw CArchiveException(Cause::BadClass,
                                std::string("type not registered for the archive: ") + type.name());
    return *c;
}

quint32 CArchiveWriter::NextNumber() {
    // Classes and objects draw from this one counter, which stays within MaxTableNumber.
    if (m_nextNumber > MaxTableNumber)
        throw CArchiveException(Cause::Overflow, "too many objects for one archive");
    return m_nextNumber++;
}

void CArchiveWriter::WriteObjectOf(const void* object, const CArchiveClass& archiveClass) {
    if (!object) {
        WriteWord(NullTag);
        return;
    }
    // An object already written becomes a back-reference: one word when small enough, otherwise
    // the escape word and a 32-bit number.
    if (quint32 number = 0; m_objects.Lookup(object, number)) {
        if (number < BigObjectTag) {
            WriteWord(static_cast<quint16>(number));
        } else {
            WriteWord(BigObjectTag);
            WriteUInt(number);
        }
        return;
    }
    // A known class is written as its number with the ClassTag bit, e.g. class 3 as the word
    // 0x8003.
    if (auto it = m_classes.find(&archiveClass); it != m_classes.end()) {
        const quint32 number = it->second;
        if (number < BigObjectTag) {
            WriteWord(static_cast<quint16>(ClassTag | number));
        } else {
            WriteWord(BigObjectTag);
            WriteUInt(BigClassTag | number);
        }
    } else {
        // A first occurrence writes version, name length and name, and the class takes a number
        // before the object, so in a fresh archive the class gets 1 and the object 2.
        WriteWord(NewClassTag);
        WriteWord(archiveClass.Version);
        WriteWord(static_cast<quint16>(archiveClass.Name.size()));
        WriteRaw(archiveClass.Name.constData(), archiveClass.Name.size());
        m_classes.emplace(&archiveClass, NextNumber());
    }
    // The object is numbered before its record, so a record that refers back to the object
    // itself writes a back-reference.
    m_objects.Insert(object, NextNumber());
    archiveClass.Write(*this, object);
}

// ---------------------------------------------------------------------------------------------
// Reader

CArchiveReader::CArchiveReader(const CArchiveClassRegistry& registry, QByteArray data)
    : m_registry(registry), m_data(std::move(data)) {
    // The dummy slot makes table indices equal the archive's numbers, with 0 meaning null.
    m_table.emplace_back(); // number 0: no object
}

CArchiveReader::~CArchiveReader() {
    // No unadopted object owns another (owning means adopting), so each is destroyed once;
    // destroying one also destroys what it adopted.
    for (auto it = m_table.rbegin(); it != m_table.rend(); ++it)
        if (it->Object && it->Owned) {
            it->Owned = false;
            it->Class->Destroy(it->Object);
        }
}

void CArchiveReader::Fail(CArchiveException::Cause cause, const std::string& what) {
    throw CArchiveException(cause, what);
}

void CArchiveReader::CheckAvailable(quint64 size) const {
    // Checked before any allocation sized by the declared length.
    if (size > static_cast<quint64>(Remaining()))
        Fail(Cause::BadLength, "declared length longer than the rest of the archive");
}

const char* CArchiveReader::Take(qsizetype size) {
    // A negative size is rejected together with one past the end.
    if (size < 0 || size > Remaining())
        Fail(Cause::EndOfFile, "unexpected end of archive");
    const char* p = m_data.constData() + m_pos;
    m_pos += size;
    return p;
}

quint8 CArchiveReader::ReadByte() {
    return static_cast<quint8>(*Take(1));
}

quint16 CArchiveReader::ReadWord() {
    return qFromLittleEndian<quint16>(Take(2));
}

quint32 CArchiveReader::ReadUInt() {
    return qFromLittleEndian<quint32>(Take(4));
}

qint32 CArchiveReader::ReadInt() {
    return static_cast<qint32>(ReadUInt());
}

quint64 CArchiveReader::ReadUInt64() {
    return qFromLittleEndian<quint64>(Take(8));
}

double CArchiveReader::ReadDouble() {
    const quint64 bits = ReadUInt64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

CArchiveDateTime CArchiveReader::ReadDateTime() {
    CArchiveDateTime dt;
    dt.Status = ReadInt();
    dt.Value = ReadDouble();
    return dt;
}

quint32 CArchiveReader::ReadCount() {
    const quint16 word = ReadWord();
    // Mirrors WriteCount: any word other than the escape is the count itself.
    if (word != 0xFFFF)
        return word;
    return ReadUInt();
}

QByteArray CArchiveReader::ReadRaw(qsizetype size) {
    const char* p = Take(size);
    return QByteArray(p, size);
}

quint64 CArchiveReader::ReadLengthPrefix(bool& wide) {
    wide = false;
    // The loop lets one wide marker come before the real length prefix; a second one fails.
    for (;;) {
        const quint8 b = ReadByte();
        if (b < ByteEscape)
            return b;
        const quint16 w = ReadWord();
        if (w == WideMarker) {
            if (wide)
                Fail(Cause::BadFormat, "repeated wide text marker");
            wide = true;
            continue;
        }
        if (w < WordEscape)
            return w;
        const quint32 d = ReadUInt();
        if (d < UIntEscape)
            return d;
        return ReadUInt64();
    }
}

QString CArchiveReader::ReadTextBody(quint64 length, bool wide, bool utf8Field) {
    if (wide) {
        // Dividing Remaining by 2 avoids overflowing length * 2.
        if (length > static_cast<quint64>(Remaining()) / 2)
            Fail(Cause::BadLength, "text longer than the archive");
        const auto units = static_cast<qsizetype>(length);
        const char* p = Take(units * 2);
        QString text(units, Qt::Uninitialized);
        qFromLittleEndian<quint16>(p, units, text.data());
        // For a UTF-8 field, wide text is encoded into the code page and those bytes are then read
        // as UTF-8.
        if (utf8Field)
            return QString::fromUtf8(AnsiCodePage::Encode(text));
        return text;
    }
    if (length > static_cast<quint64>(Remaining()))
        Fail(Cause::BadLength, "text longer than the archive");
    const auto size = static_cast<qsizetype>(length);
    const char* p = Take(size);
    if (utf8Field)
        return QString::fromUtf8(p, size);
    // fromRawData makes no copy; Decode builds a new string from the bytes.
    return AnsiCodePage::Decode(QByteArray::fromRawData(p, size));
}

QString CArchiveReader::ReadText() {
    bool wide = false;
    const quint64 length = ReadLengthPrefix(wide);
    // ReadText and ReadWideText share the prefix and differ only in decoding: UTF-8 here, the code
    // page for narrow text in ReadWideText.
    return ReadTextBody(length, wide, true);
}

QString CArchiveReader::ReadWideText() {
    bool wide = false;
    const quint64 length = ReadLengthPrefix(wide);
    return ReadTextBody(length, wide, false);
}

QByteArray CArchiveReader::ReadByteArray() {
    const quint32 count = ReadCount();
    CheckAvailable(count);
    return ReadRaw(static_cast<qsizetype>(count));
}

QList<qint32> CArchiveReader::ReadIntArray() {
    const quint32 count = ReadCount();
    // Widened to 64 bits so count * 4 cannot overflow; reserve runs only after the check.
    CheckAvailable(static_cast<quint64>(count) * 4);
    QList<qint32> values;
    values.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        values.append(ReadInt());
    return values;
}

const CArchiveClass& CArchiveReader::ReadNewClass() {
    const quint16 version = ReadWord();
    const quint16 nameLength = ReadWord();
    // The name length is capped before the name bytes are read.
    if (nameLength > CArchiveClassRegistry::MaxClassNameLength)
        Fail(Cause::BadClass, "class name too long");
    const QByteArray name = ReadRaw(nameLength);
    const CArchiveClass* c = m_registry.FindByName(name);
    if (!c)
        Fail(Cause::BadClass, "unknown class: " + name.toStdString());
    if (c->AcceptsVersion && !c->AcceptsVersion(version))
        Fail(Cause::BadSchema,
             "unsupported version " + std::to_string(version) + " of class " + name.toStdString());
    // The class takes a table slot with a null Object, which is how class numbers are told apart
    // from object numbers.
    if (m_table.size() > std::min(CArchiveWriter::MaxTableNumber, m_maxObjects))
        Fail(Cause::Overflow, "too many objects in the archive");
    Entry entry;
    entry.Class = c;
    entry.Version = version;
    m_table.push_back(entry);
    return *c;
}

void* CArchiveReader::ReadObjectImpl(const std::type_index* expected, const CArchiveClass** found) {
    const quint16 word = ReadWord();
    std::size_t classNumber = 0;
    if (word == NewClassTag) {
        ReadNewClass();
        classNumber = m_table.size() - 1;
    } else {
        // The word form moves the ClassTag bit to bit 31 so both forms share one test: 0x8003
        // becomes class 3, and 0x0005 stays a reference to object 5.
        const quint32 tag = word == BigObjectTag
                                ? ReadUInt()
                                : ((quint32(word & ClassTag) << 16) | (word & ~ClassTag));
        if (!(tag & BigClassTag)) {
            // The null object, or a back-reference to an object read before.
            if (tag == 0)
                return nullptr;
            // An out-of-range number or a class slot, which has no Object, is refused as a
            // back-reference.
            if (tag >= m_table.size() || !m_table[tag].Object)
                Fail(Cause::BadIndex, "bad object reference " + std::to_string(tag));
            const Entry& entry = m_table[tag];
            if (expected && entry.Class->Type != *expected)
                Fail(Cause::BadClass, "object of class " + entry.Class->Name.toStdString() +
                                          " where another class was expected");
            if (found)
                *found = entry.Class;
            return entry.Object;
        }
        classNumber = tag & ~BigClassTag;
        // A class reference must name a slot without an Object.
        if (classNumber == 0 || classNumber >= m_table.size() || m_table[classNumber].Object)
            Fail(Cause::BadIndex, "bad class reference " + std::to_string(classNumber));
    }
    const CArchiveClass* c = m_table[classNumber].Class;
    if (expected && c->Type != *expected)
        Fail(Cause::BadClass,
             "object of class " + c->Name.toStdString() + " where another class was expected");
    if (m_table.size() > std::min(CArchiveWriter::MaxTableNumber, m_maxObjects))
        Fail(Cause::Overflow, "too many objects in the archive");
    // m_versions holds one entry per record being read, so its size is the nesting depth.
    if (static_cast<int>(m_versions.size()) >= m_maxDepth)
        Fail(Cause::Overflow, "objects nested too deeply");

    const std::size_t number = m_table.size();
    Entry entry;
    entry.Class = c;
    // The object is numbered before its record is read, as the writer numbered it, so references
    // back to it resolve; Reading lets AdoptObject refuse them.
    entry.Object = c->Create();
    entry.Owned = true;
    entry.Reading = true;
    m_table.push_back(entry);
    m_entryOfObject.Insert(entry.Object, static_cast<quint32>(number));

    // The record may read further objects, which can move the table: use the number.
    m_versions.push_back(m_table[classNumber].Version);
    // The guard pops the version even when Read throws.
    struct PopVersion {
        std::vector<quint32>& versions;
        ~PopVersion() { versions.pop_back(); }
    } pop{m_versions};
    c->Read(*this, m_table[number].Object);
    m_table[number].Reading = false;
    if (found)
        *found = c;
    return m_table[number].Object;
}

void* CArchiveReader::ReadObjectOf(std::type_index type) {
    return ReadObjectImpl(&type, nullptr);
}

CArchiveReader::AnyObject CArchiveReader::ReadAnyObject() {
    AnyObject any;
    any.Object = ReadObjectImpl(nullptr, &any.Class);
    return any;
}

quint32 CArchiveReader::StoredClassVersion() const {
    // Valid only within a Read callback.
    if (m_versions.empty())
        Fail(Cause::BadFormat, "no object is being read");
    return m_versions.back();
}

void CArchiveReader::AdoptObject(const void* object) {
    // Objects are usually adopted in table order, so the slot after the last adoption is tried
    // before the lookup.
    std::size_t number = m_adoptHint;
    if (number >= m_table.size() || !object || m_table[number].Object != object) {
        quint32 found = 0;
        if (!m_entryOfObject.Lookup(object, found))
            Fail(Cause::BadIndex, "object not read by this archive");
        number = found;
    }
    Entry& entry = m_table[number];
    // An object still being read is adopted only by itself or something it contains.
    if (entry.Reading)
        Fail(Cause::BadIndex, "object refers to itself or to an object that contains it");
    // A second adoption means two owners, which would destroy it twice.
    if (!entry.Owned)
        Fail(Cause::BadIndex, "object referred to in two places that own it");
    entry.Owned = false;
    m_adoptHint = number + 1;
}

bool CArchiveReader::Owns(const void* object) const {
    quint32 number = 0;
    // False for objects this archive never read.
    return m_entryOfObject.Lookup(object, number) && m_table[number].Owned;
}

bool CArchiveReader::HasRead(const void* object) const {
    quint32 number = 0;
    return m_entryOfObject.Lookup(object, number);
}
