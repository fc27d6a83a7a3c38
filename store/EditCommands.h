#pragma once

#include "common/DateTime.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/Tags.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class CBookmarkDocument;

// A bookmark or folder by address and serial number. A command keeps these and touches the
// object only after CLiveObjects has found it in the document: a destroyed object is never
// followed, and a new one that took a destroyed one's address fails the serial check.
template <class T> struct CObjectHandle {
    T* Ptr = nullptr;
    quint64 Serial = 0;
    CObjectHandle() = default;
    explicit CObjectHandle(T* object) : Ptr(object), Serial(object ? object->Serial() : 0) {}
};
using CBookmarkHandle = CObjectHandle<CBookmark>;
using CFolderHandle = CObjectHandle<CFolder>;

// Every folder and bookmark a document holds now (the roots and Deleted Bookmarks with all
// below), found by walking it.
class CLiveObjects {
public:
    explicit CLiveObjects(const CBookmarkDocument& doc);
    bool Has(const CBookmarkHandle& b) const;
    bool Has(const CFolderHandle& f) const;

private:
    void AddTree(const CFolder* folder);
    QSet<const void*> m_folders;
    QSet<const void*> m_bookmarks;
};

// What an edit changed, for the journal of edits: folders whose own fields or lists of entries
// changed, folders that came into the document with everything in them, and bookmarks whose
// fields changed or that came into or left the document. Whole: not known entry by entry.
struct CTouched {
    std::vector<const CFolder*> Folders;
    std::vector<const CFolder*> Subtrees;
    std::vector<const CBookmark*> Bookmarks;
    bool Whole = false;
};

// One edit of the document that can be applied, reverted exactly and applied again. A command
// owns the bookmarks and folders it took out of the document while they are out (an added
// bookmark after Undo, a destroyed one after the edit), so that an object it refers to is
// either in the document or its own.
class CEditCommand {
public:
    explicit CEditCommand(QString name) : m_name(std::move(name)) {}
    virtual ~CEditCommand() = default;
    CEditCommand(const CEditCommand&) = delete;
    CEditCommand& operator=(const CEditCommand&) = delete;

    // "Move 3 bookmarks to Travel": what Undo and Redo name.
    const QString& Name() const { return m_name; }
    bool IsApplied() const { return m_applied; }
    // Whether every object the next step (Revert when applied, else Apply) touches lives in the
    // document or is the command's own, where it left it.
    virtual bool CanStep(const CLiveObjects& live) const = 0;
    // False when the command changes nothing (it is then not kept).
    virtual bool Changes() const { return true; }
    // What the last step (Apply or Revert) changed; an edit that does not say counts as a change
    // of the whole document.
    virtual void AddTouched(CTouched& touched) const { touched.Whole = true; }

    void Apply(CBookmarkDocument& doc);
    void Revert(CBookmarkDocument& doc);

protected:
    virtual void DoApply(CBookmarkDocument& doc) = 0;
    virtual void DoRevert(CBookmarkDocument& doc) = 0;
    // For an edit recorded after the change was made elsewhere.
    void MarkApplied() { m_applied = true; }

private:
    QString m_name;
    bool m_applied = false;
};

// Bookmarks going from one place to another: each from a folder and position (or from the
// command, for new ones) to a folder and position (or to the command, which destroys them
// when it goes). Covers adding, pasting, dropping, importing bookmarks, moving, reordering by
// drag, deleting to Deleted Bookmarks, destroying, emptying the trash and restoring.
class CPlaceBookmarksCommand : public CEditCommand {
public:
    struct CPlace {
        CFolderHandle Folder; // none: held by the command
        qsizetype Index = 0;
    };
    struct CEntry {
        CBookmarkHandle Bookmark;
        CPlace From;
        CPlace To;
    };

    CPlaceBookmarksCommand(QString name, std::vector<CEntry> entries);
    ~CPlaceBookmarksCommand() override;

    // The bookmarks (in their folders now) to one folder, standing before the bookmark that is
    // at position before now (-1 or past the end: to the end); target none destroys them.
    static std::unique_ptr<CPlaceBookmarksCommand>
    Move(QString name, const QList<CBookmark*>& bookmarks, CFolder* target, qsizetype before = -1);
    // Bookmarks already added to their folders by other code (a paste, a drop): the command
    // is made applied, and Undo takes them out.
    static std::unique_ptr<CPlaceBookmarksCommand> Added(QString name,
                                                         const QList<CBookmark*>& bookmarks);
    // New bookmarks (not in any folder; the command takes them) into a folder at a position
    // (-1: at the end).
    static std::unique_ptr<CPlaceBookmarksCommand>
    Add(QString name, const QList<CBookmark*>& bookmarks, CFolder* target, qsizetype at = -1);

    bool CanStep(const CLiveObjects& live) const override;
    bool Changes() const override { return !m_entries.empty(); }
    void AddTouched(CTouched& touched) const override;
    const std::vector<CEntry>& Entries() const { return m_entries; }

protected:
    void DoApply(CBookmarkDocument& doc) override;
    void DoRevert(CBookmarkDocument& doc) override;

private:
    void Transfer(CBookmarkDocument& doc, bool forward);
    std::vector<CEntry> m_entries;
};

// Folders going from one place to another, the same way (a new folder or an imported one
// held by the command; a deleted folder kept by it).
class CPlaceFoldersCommand : public CEditCommand {
public:
    struct CEntry {
        CFolderHandle Folder;
        CPlaceBookmarksCommand::CPlace From;
        CPlaceBookmarksCommand::CPlace To;
    };
    CPlaceFoldersCommand(QString name, std::vector<CEntry> entries);
    ~CPlaceFoldersCommand() override;

    // A new folder (the command takes it) into a parent at a position (-1: at the end).
    static std::unique_ptr<CPlaceFoldersCommand> Add(QString name, CFolder* folder, CFolder* parent,
                                                     qsizetype at = -1);
    // A folder already added to its parent by other code (a paste, a drop), made applied.
    static std::unique_ptr<CPlaceFoldersCommand> Added(QString name, CFolder* folder);
    // A folder out of the document (kept by the command) or into another parent (at the end).
    static std::unique_ptr<CPlaceFoldersCommand> Move(QString name, CFolder* folder,
                                                      CFolder* parent);

    bool CanStep(const CLiveObjects& live) const override;
    bool Changes() const override { return !m_entries.empty(); }
    void AddTouched(CTouched& touched) const override;

protected:
    void DoApply(CBookmarkDocument& doc) override;
    void DoRevert(CBookmarkDocument& doc) override;

private:
    void Transfer(bool forward);
    std::vector<CEntry> m_entries;
};

// The fields of a bookmark an edit may change.
namespace BookmarkField {
enum Id {
    Name,
    Url,
    Description,
    Comment,
    Visits,
    Rating,
    DateAdded,
    LastVisit,
    Highlight,
    CustomOrder,
    UserName,
    PasswordData,
    CustomTextData,
    Security,
    Flags,
    TabCount,
    Tags,
    Browser,
    CheckScore,
    CheckDate,
    Notes,
    Keyword,
    Count
};
using Value = std::variant<QString, QByteArray, qint32, quint32, COleDateTime, CTags>;
Value Get(const CBookmark& b, int field);
void Set(CBookmark& b, int field, const Value& value);
bool Same(const Value& a, const Value& b);
} // namespace BookmarkField

// Changes of bookmark fields (rename, properties, rating, highlight, tags, custom order). Only
// the fields that differ are kept, before and after. Each step announces the changed
// bookmarks through their folders.
class CEditBookmarksCommand : public CEditCommand {
public:
    explicit CEditBookmarksCommand(QString name) : CEditCommand(std::move(name)) {}
    // Records the change the function makes to a copy of each bookmark's fields; the bookmarks
    // themselves are changed by Apply.
    void Record(CBookmark* bookmark, int field, const BookmarkField::Value& after);
    // The same for every field the edit function changes on a scratch bookmark that starts as
    // a copy of this one.
    void RecordEdit(CBookmark* bookmark, const std::function<void(CBookmark&)>& edit);

    bool CanStep(const CLiveObjects& live) const override;
    bool Changes() const override { return !m_changes.empty(); }
    void AddTouched(CTouched& touched) const override;

protected:
    void DoApply(CBookmarkDocument& doc) override;
    void DoRevert(CBookmarkDocument& doc) override;

private:
    struct CChange {
        CBookmarkHandle Bookmark;
        int Field = 0;
        BookmarkField::Value Before;
        BookmarkField::Value After;
    };
    void Step(bool forward);
    std::vector<CChange> m_changes;
};

// The fields of a folder an edit changes (name, comment, highlight, sort, positions).
struct CFolderFields {
    QString Name;
    QString Comment;
    qint32 Highlight = 0;
    qint32 CustomPosition = 0;
    qint32 SortColumn = 0;
    bool SortAscending = true;
    bool operator==(const CFolderFields&) const = default;
    static CFolderFields Of(const CFolder& f);
    void ApplyTo(CFolder& f) const;
};

class CEditFoldersCommand : public CEditCommand {
public:
    explicit CEditFoldersCommand(QString name) : CEditCommand(std::move(name)) {}
    void Record(CFolder* folder, const CFolderFields& after);

    bool CanStep(const CLiveObjects& live) const override;
    bool Changes() const override { return !m_changes.empty(); }
    void AddTouched(CTouched& touched) const override;

protected:
    void DoApply(CBookmarkDocument& doc) override;
    void DoRevert(CBookmarkDocument& doc) override;

private:
    struct CChange {
        CFolderHandle Folder;
        CFolderFields Before;
        CFolderFields After;
    };
    std::vector<CChange> m_changes;
};

// A new order of a folder's bookmarks (a sort).
class CReorderBookmarksCommand : public CEditCommand {
public:
    CReorderBookmarksCommand(QString name, CFolder* folder, QList<CBookmark*> after);
    bool CanStep(const CLiveObjects& live) const override;
    bool Changes() const override;
    void AddTouched(CTouched& touched) const override;

protected:
    void DoApply(CBookmarkDocument& doc) override;
    void DoRevert(CBookmarkDocument& doc) override;

private:
    CFolderHandle m_folder;
    QList<CBookmark*> m_before;
    QList<CBookmark*> m_after;
    std::vector<quint64> m_serials;
};

// Several commands as one step: applied in order, reverted in reverse order.
class CMacroCommand : public CEditCommand {
public:
    explicit CMacroCommand(QString name) : CEditCommand(std::move(name)) {}
    // Applies the part at once (a later part may depend on its effect; a part already applied
    // is kept as it is) and keeps it.
    void AddApplied(std::unique_ptr<CEditCommand> part, CBookmarkDocument& doc);
    bool CanStep(const CLiveObjects& live) const override;
    bool Changes() const override { return !m_parts.empty(); }
    void AddTouched(CTouched& touched) const override;

protected:
    void DoApply(CBookmarkDocument& doc) override;
    void DoRevert(CBookmarkDocument& doc) override;

private:
    std::vector<std::unique_ptr<CEditCommand>> m_parts;
    bool m_building = true;
};

// The names of the edits ("Move 3 bookmarks to Travel").
namespace EditNames {
QString Bookmarks(int count); // "1 bookmark", "3 bookmarks"
QString MoveTo(int count, const QString& folder);
QString Delete(int count);
QString Destroy(int count);
QString Restore(int count);
QString Rename();
QString Properties(int count);
QString Add(int count);
QString Paste(int count);
QString Sort(const QString& folder);
} // namespace EditNames
