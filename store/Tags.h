#pragma once

#include <QList>
#include <QString>

// What a tag set needs from the tag manager: the name of a tag id. The document's tag manager
// implements it; tests use a small table.
class ITagNames {
public:
    virtual ~ITagNames() = default;
    // The name of the tag with this id; false when the manager has no such tag.
    virtual bool FindTagName(int id, QString& name) const = 0;
};

// The tags of one bookmark: the ordered ids of predefined tags, in the order they were chosen.
// The same id may occur twice.
class CTags {
public:
    // The manager defaults to the one of the open document (none before a document exists).
    CTags();
    explicit CTags(const ITagNames* manager);
    CTags(const CTags& other) = default;
    CTags& operator=(const CTags& other) = default;
    virtual ~CTags();

    // The names of the tags in Ids order, joined by one space; ids the manager does not know
    // contribute nothing.
    QString Text() const;
    // Copies Ids and Manager.
    void Assign(const CTags& other);
    // Same count and the same tag id position by position.
    bool Equals(const CTags& other) const;
    // Removes every occurrence of the id; true when one was removed.
    bool RemoveId(int id);

    bool IsEmpty() const { return Ids.isEmpty(); }
    qsizetype GetCount() const { return Ids.size(); }
    void Add(int id) { Ids.append(id); }
    void RemoveAll() { Ids.clear(); }

    // The tag manager of the open document; new tag sets take it.
    static void SetDocumentManager(const ITagNames* manager);
    static const ITagNames* DocumentManager();

    const ITagNames* Manager = nullptr;
    QList<qint32> Ids;
};
