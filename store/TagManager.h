#pragma once

#include "store/TagItem.h"
#include "store/Tags.h"

#include <map>
#include <memory>
#include <vector>

class IPrompter;

// The document's predefined tags, by id. Ids are never given out twice while the document is
// open: NextId only grows.
class CTagManager : public ITagNames {
public:
    // Resource numbers of the texts the tags use.
    static constexpr int DefaultTagsId = 289; // the default tags, separated by "|"
    static constexpr int NewTagNameId = 290;  // "<New-Tag>"
    static constexpr int UnknownTagQuestionId = 288;
    static constexpr int ConfirmDeleteId = 291;
    static constexpr int DuplicateTagId = 292;
    static constexpr int TagListFilterId = 342; // "Text Files (*.txt)|*.txt||"
    // A tag list file is read in pieces of at most this many characters.
    static constexpr int MaxTagListPiece = 127;

    // A new manager is empty (NextId 1); a new document calls LoadDefaults.
    CTagManager() = default;
    CTagManager(const CTagManager&) = delete;
    CTagManager& operator=(const CTagManager&) = delete;
    ~CTagManager() override;

    qint32 NextId() const { return m_nextId; }
    int Count() const { return int(m_tags.size()); }
    // The tags in map order (by id).
    std::vector<CTagItem*> Tags() const;
    // The tags in alphabetical order (without regard to case), as the tag dialogs list them.
    std::vector<CTagItem*> SortedTags() const;

    CTagItem* FindTag(qint32 id) const;
    // Both names trimmed and compared without regard to case; the first hit in map order.
    CTagItem* FindByName(const QString& name) const;
    bool FindTagName(int id, QString& name) const override;

    // Takes ownership. A tag whose Id is 0 receives NextId (which then grows); the tag enters
    // the map. Returns the tag.
    CTagItem* AddTag(std::unique_ptr<CTagItem> tag);
    // A new tag of the trimmed name with a new id.
    CTagItem* CreateTag(const QString& name);
    // The tag of that name, created when there is none.
    CTagItem* FindOrCreate(const QString& name);
    // Takes the tag out of the map and destroys it; false when there is no such tag.
    bool RemoveTag(qint32 id);
    // Destroys all tags; NextId becomes 1.
    void Clear();
    // Adds one tag for each piece of the default tag text (29 tags on a new document).
    void LoadDefaults();

    // Adds the tags listed in a text file (UTF-8, a byte-order mark is honoured): each line in
    // pieces of at most 127 characters, trimmed, spaces replaced by "_", blanks skipped, names
    // already known skipped. False when the file cannot be opened (the caller then leaves the
    // document unmodified).
    bool ImportTagList(const QString& path);

    // Imported bookmarks that carry tag names: clears the set and appends, for each word of the
    // text, the tag of that name (created when there is none, without asking).
    void AddTagsFromText(CTags& tags, const QString& text);

    // Tags typed in the Tags box of a bookmark: each known word appends its tag; an unknown
    // word asks message 288: Yes creates the tag, No skips the word, Cancel stops. The set
    // is replaced only when the whole text was applied; false after Cancel (the set is then
    // unchanged, but tags created before Cancel remain).
    bool ApplyTypedTags(CTags& tags, const QString& text, IPrompter& prompter);

    // A tag set that came from another document: each id the source (or, without source, the
    // set's own manager) names is replaced in place by the id of the tag of the same name
    // here, created when there is none. Ids the source does not know are kept. The set then
    // belongs to this manager.
    void RemapFrom(CTags& tags, const ITagNames* source);

    // Removes the ids that name no tag of this manager; true when one was removed.
    bool RemoveUnknownIds(CTags& tags) const;

    // Replaces all tags by those read from a file: NextId becomes one more than the highest id
    // read (at least 1). A tag read with an id below 1 or one already read gets a new id.
    void ReplaceAll(std::vector<std::unique_ptr<CTagItem>> tags);

    // Splits typed text into tag words: at spaces, each word trimmed, empty words dropped.
    static QStringList SplitWords(const QString& text);

private:
    std::map<qint32, std::unique_ptr<CTagItem>> m_tags;
    qint32 m_nextId = 1;
};
