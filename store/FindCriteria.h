#pragma once

#include "common/DateTime.h"

#include <QString>

class CFolder;

// Bits of CFindCriteria::FindFlags.
namespace FindFlag {
constexpr quint32 FindInName = 0x1;
constexpr quint32 FindInUrl = 0x2;
constexpr quint32 FindInComment = 0x4;
constexpr quint32 FindInFolderName = 0x8;
constexpr quint32 FindInFolderPath = 0x10;
constexpr quint32 FindInFolderComment = 0x20;
constexpr quint32 FindInTags = 0x40;
constexpr quint32 FindInNotes = 0x80;
constexpr quint32 FindRating = 0x100;
constexpr quint32 FindVisits = 0x200;
constexpr quint32 FindAdded = 0x400;
constexpr quint32 FindVisited = 0x800;
constexpr quint32 MatchAnyWord = 0x1000;
constexpr quint32 MatchAllWords = 0x2000;
constexpr quint32 RatingAnd = 0x4000;
constexpr quint32 VisitsAnd = 0x8000;
constexpr quint32 IncludeSubfolders = 0x10000;
constexpr quint32 AllFolders = 0x20000;
constexpr quint32 FindInKeyword = 0x1000000;
constexpr quint32 FindInDescription = 0x2000000;
constexpr quint32 AddedAnd = 0x10000000;
constexpr quint32 VisitedAnd = 0x20000000;

constexpr quint32 Default = 0x30320D7;
// The ready-made searches: date added (or last visit) in And mode, all folders, no text.
constexpr quint32 RecentlyAdded = 0x10030400;
constexpr quint32 RecentlyVisited = 0x20030800;
} // namespace FindFlag

// The three states of a range as its drop-down offers them (texts of resource 345).
enum class FindRangeMode { Any = 0, And = 1, Or = 2 };

// One set of search criteria as the bookmark file keeps it (a saved search holds one); the
// searches over the folder tree are CBookmarkFinder's (search/).
class CFindCriteria {
public:
    // Every default: FindFlags 0x30320D7, no text, no folder, StartOver, rating 0..10, visits
    // 0..0, both date ranges from today 00:00 up to now.
    CFindCriteria();

    void ResetToDefaults();

    bool Has(quint32 bits) const { return (FindFlags & bits) == bits; }
    void SetFlag(quint32 bits, bool on) {
        FindFlags = on ? (FindFlags | bits) : (FindFlags & ~bits);
    }

    // The state of a range, and setting it (Any clears the on bit, And sets the on bit and the
    // And bit, Or sets the on bit only). onBit is FindRating, FindVisits, FindAdded or
    // FindVisited.
    FindRangeMode RangeMode(quint32 onBit) const;
    void SetRangeMode(quint32 onBit, FindRangeMode mode);
    static quint32 AndBitOf(quint32 onBit);

    // The criteria, in the order the file stores them.
    quint32 FindFlags = FindFlag::Default;
    QString Text;
    // Scope of Find All when AllFolders is off; none means the first root folder. Shared, not
    // owned.
    CFolder* Folder = nullptr;
    bool StartOver = true;
    qint32 RatingMin = 0;
    qint32 RatingMax = 10;
    qint32 VisitsMin = 0;
    qint32 VisitsMax = 0;
    COleDateTime AddedFrom;
    COleDateTime AddedTo;
    COleDateTime VisitedFrom;
    COleDateTime VisitedTo;

    // Plain accessors for the file reader and writer.
    quint32 GetFindFlags() const { return FindFlags; }
    void SetFindFlags(quint32 flags) { FindFlags = flags; }
    const QString& GetText() const { return Text; }
    void SetText(const QString& text) { Text = text; }
    CFolder* GetFolder() const { return Folder; }
    void SetFolder(CFolder* folder) { Folder = folder; }
    bool GetStartOver() const { return StartOver; }
    void SetStartOver(bool startOver) { StartOver = startOver; }

    // The version byte of the stored criteria record.
    static constexpr quint8 kRecordVersion = 1;
};
