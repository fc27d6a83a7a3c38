#pragma once

#include "store/archive/ArchiveException.h"
#include "store/archive/ObjectNumbers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// The object archive of the bookmark file and of the clipboard formats: raw little-endian
// primitives, counts, UTF-8 and wide texts, arrays and objects that share one numbering table
// of classes and objects, so that one object can be referred to more than once.

class CArchiveReader;
class CArchiveWriter;

// A date-time as the archive stores it: an int status (0 valid, 1 invalid, 2 null) followed by
// an OLE automation date (days since 30 December 1899, local time).
struct CArchiveDateTime {
    enum Status : qint32 { Valid = 0, Invalid = 1, Null = 2 };
    qint32 Status = Valid;
    double Value = 0.0;

    bool operator==(const CArchiveDateTime&) const = default;
};

// One serializable class: its name and version in the file, how to make an empty object, how
// to write one and how to read one (the reader gives the stored class version through
// CArchiveReader::StoredClassVersion).
struct CArchiveClass {
    QByteArray Name;
    quint16 Version = 0;
    std::type_index Type = typeid(void);
    std::function<void*()> Create;
    std::function<void(void*)> Destroy;
    std::function<void(CArchiveWriter&, const void*)> Write;
    std::function<void(CArchiveReader&, void*)> Read;
    // Whether a stored class version can be read; none accepts every version.
    std::function<bool(quint32)> AcceptsVersion;
};

// The classes an archive may hold, by name (for reading) and by C++ type (for writing).
class CArchiveClassRegistry {
public:
    // Class names longer than this are refused, as the original archive refuses them.
    static constexpr int MaxClassNameLength = 63;

    template <class T>
    void Register(const QByteArray& name, quint16 version,
                  std::function<void(CArchiveWriter&, const T&)> write,
                  std::function<void(CArchiveReader&, T&)> read,
                  std::function<bool(quint32)> acceptsVersion = {},
                  std::function<T*()> create = {}) {
        CArchiveClass c;
        c.Name = name;
        c.Version = version;
        c.Type = typeid(T);
        if (create)
            c.Create = [create] { return static_cast<void*>(create()); };
        else
            c.Create = [] { return static_cast<void*>(new T()); };
        c.Destroy = [](void* object) { delete static_cast<T*>(object); };
        c.Write = [write](CArchiveWriter& ar, const void* object) {
            write(ar, *static_cast<const T*>(object));
        };
        c.Read = [read](CArchiveReader& ar, void* object) { read(ar, *static_cast<T*>(object)); };
        c.AcceptsVersion = std::move(acceptsVersion);
        Add(std::move(c));
    }

    // Adds a class; a second class of the same name or type replaces the first.
    void Add(CArchiveClass archiveClass);

    const CArchiveClass* FindByName(const QByteArray& name) const;
    const CArchiveClass* FindByType(std::type_index type) const;

private:
    std::vector<std::unique_ptr<CArchiveClass>> m_classes;
};

// Writes an archive into memory.
class CArchiveWriter {
public:
    // The highest number the class/object table can give (as the original archive).
    static constexpr quint32 MaxTableNumber = 0x3FFFFFFE;

    explicit CArchiveWriter(const CArchiveClassRegistry& registry);

    void WriteByte(quint8 value);
    void WriteWord(quint16 value);
    void WriteInt(qint32 value);
    void WriteUInt(quint32 value);
    void WriteUInt64(quint64 value);
    void WriteDouble(double value);
    void WriteDateTime(const CArchiveDateTime& value);
    // A word below 0xFFFF, else 0xFFFF and an unsigned int. Counts above 0xFFFFFFFF throw.
    void WriteCount(quint64 count);
    void WriteRaw(const char* data, qsizetype size);

    // UTF-8 text with its byte-length prefix.
    void WriteText(const QString& text);
    // Wide text: the marker FF FE FF, then the prefix counting UTF-16 code units and the
    // UTF-16LE units.
    void WriteWideText(const QString& text);
    // The unmarked byte-string form in the ANSI code page (windows-1252) that old files hold
    // in their text fields; characters the code page lacks become '?'.
    void WriteAnsiText(const QString& text);

    void WriteByteArray(const QByteArray& bytes);
    void WriteIntArray(const QList<qint32>& values);

    // An object of a registered class (by its static type), a back-reference to it when it
    // was written before, or the null object.
    template <class T> void WriteObject(const T* object) {
        WriteObjectOf(object, ClassOf(typeid(T)));
    }
    // Writes the object under the class of the given name (it must be registered for T).
    template <class T> void WriteObjectAs(const T* object, const QByteArray& className) {
        const CArchiveClass* c = m_registry.FindByName(className);
        if (!c || c->Type != std::type_index(typeid(T)))
            throw CArchiveException(CArchiveException::Cause::BadClass,
                                    "class not registered for this type: " +
                                        className.toStdString());
        WriteObjectOf(object, *c);
    }
    template <class T> void WriteObjectArray(const QList<T*>& objects) {
        const CArchiveClass& c = ClassOf(typeid(T));
        WriteCount(static_cast<quint64>(objects.size()));
        for (const T* object : objects)
            WriteObjectOf(object, c);
    }

    const QByteArray& Data() const { return m_data; }
    QByteArray TakeData() { return std::move(m_data); }

private:
    const CArchiveClass& ClassOf(std::type_index type) const;
    void WriteObjectOf(const void* object, const CArchiveClass& archiveClass);
    void WriteLengthPrefix(quint64 length);
    quint32 NextNumber();

    const CArchiveClassRegistry& m_registry;
    QByteArray m_data;
    CObjectNumbers m_objects;
    std::unordered_map<const CArchiveClass*, quint32> m_classes;
    quint32 m_nextNumber = 1;
};

// Reads an archive from memory. Every read is checked against the end of the input: a short
// stream, a length or count that the rest of the input cannot hold, an unknown class, a bad
// back-reference or an unreadable class version throws CArchiveException.
//
// Ownership: every object the reader creates belongs to the reader until a record takes it
// with Adopt (a folder taking its bookmarks and subfolders, the document its root folders).
// Objects still unadopted are destroyed with the reader, so a failed read leaks nothing. An
// object can be adopted once, and only after its own record has been read completely, so a
// damaged file cannot make an object own itself or be owned twice. A back-reference hands out
// the same pointer again, so an adopted object must stay alive while the reader is in use.
//
// Plugging in a class: register it with its name, the version written, a write and a read
// function (the read function asks StoredClassVersion for the version in the file) and which
// stored versions it reads. Inside a read function, read owned children with ReadObject or
// ReadObjectArray and Adopt each; keep other references (a parent, a searched folder) as
// plain pointers.
class CArchiveReader {
public:
    // Objects nested deeper than this are refused (a damaged file must not exhaust the stack).
    static constexpr int DefaultMaxDepth = 512;
    // More classes and objects than this are refused: a damaged file could otherwise make a
    // few bytes each stand for a whole new object (a record of version 0 reads nothing).
    // Two million is far beyond any real bookmark collection.
    static constexpr quint32 DefaultMaxObjects = 2000000;

    CArchiveReader(const CArchiveClassRegistry& registry, QByteArray data);
    ~CArchiveReader();
    CArchiveReader(const CArchiveReader&) = delete;
    CArchiveReader& operator=(const CArchiveReader&) = delete;

    quint8 ReadByte();
    quint16 ReadWord();
    qint32 ReadInt();
    quint32 ReadUInt();
    quint64 ReadUInt64();
    double ReadDouble();
    CArchiveDateTime ReadDateTime();
    // A count, not yet checked against the input (the array readers check it).
    quint32 ReadCount();
    QByteArray ReadRaw(qsizetype size);

    // A UTF-8 text field. A marked wide text found there is converted to the ANSI code page and
    // those bytes are decoded as UTF-8, as the original reader does.
    QString ReadText();
    // A wide text field (also every text of old records): marked UTF-16, or unmarked bytes in
    // the ANSI code page (windows-1252).
    QString ReadWideText();

    QByteArray ReadByteArray();
    QList<qint32> ReadIntArray();

    // An object of class T (a registered class whose type is T), or nullptr for the null
    // object. The object stays the reader's until adopted.
    template <class T> T* ReadObject() { return static_cast<T*>(ReadObjectOf(typeid(T))); }
    template <class T> QList<T*> ReadObjectArray() {
        const quint32 count = ReadCount();
        // Every element takes at least one word.
        CheckAvailable(static_cast<quint64>(count) * 2);
        QList<T*> objects;
        // The list grows with what is really read, never by the declared count alone.
        objects.reserve(std::min<quint32>(count, 65536));
        for (quint32 i = 0; i < count; ++i)
            objects.append(ReadObject<T>());
        return objects;
    }
    // An object of any registered class.
    struct AnyObject {
        void* Object = nullptr;
        const CArchiveClass* Class = nullptr;
    };
    AnyObject ReadAnyObject();

    // The stored class version of the object whose record is being read.
    quint32 StoredClassVersion() const;

    // Takes an object read by this reader: from now on the caller owns it. Throws when the
    // object is not the reader's (already adopted, or never read) or its record is still being
    // read (the object would end up inside itself).
    template <class T> T* Adopt(T* object) {
        AdoptObject(object);
        return object;
    }
    // Whether the object was read by this reader and has not been adopted.
    bool Owns(const void* object) const;
    // Whether the object was read by this reader (adopted or not).
    bool HasRead(const void* object) const;

    qsizetype Position() const { return m_pos; }
    qsizetype Remaining() const { return m_data.size() - m_pos; }
    bool AtEnd() const { return m_pos >= m_data.size(); }

    void SetMaxDepth(int depth) { m_maxDepth = depth; }
    void SetMaxObjects(quint32 count) { m_maxObjects = count; }

    [[noreturn]] static void Fail(CArchiveException::Cause cause, const std::string& what);

private:
    struct Entry {
        const CArchiveClass* Class = nullptr;
        void* Object = nullptr; // null for a class entry
        quint32 Version = 0;    // the stored version, for a class entry
        bool Owned = false;     // the reader still owns the object
        bool Reading = false;   // the object's record is being read
    };

    void CheckAvailable(quint64 size) const;
    const char* Take(qsizetype size);
    // Reads a text length prefix; wide tells whether the wide marker came first.
    quint64 ReadLengthPrefix(bool& wide);
    QString ReadTextBody(quint64 length, bool wide, bool utf8Field);
    void* ReadObjectOf(std::type_index type);
    void* ReadObjectImpl(const std::type_index* expected, const CArchiveClass** found);
    const CArchiveClass& ReadNewClass();
    void AdoptObject(const void* object);

    const CArchiveClassRegistry& m_registry;
    QByteArray m_data;
    qsizetype m_pos = 0;
    std::vector<Entry> m_table;
    CObjectNumbers m_entryOfObject;
    // Records adopt their children in the order they were read: the entry after the one
    // adopted last is tried before the map.
    std::size_t m_adoptHint = 0;
    std::vector<quint32> m_versions;
    int m_maxDepth = DefaultMaxDepth;
    quint32 m_maxObjects = DefaultMaxObjects;
};

// The ANSI code page of old files: windows-1252 (its five unassigned bytes map to the same
// code points, as the system conversion does).
namespace AnsiCodePage {
QString Decode(const QByteArray& bytes);
// Characters the code page lacks become '?'; a surrogate pair becomes one '?'.
QByteArray Encode(const QString& text);
} // namespace AnsiCodePage
