/*
 * Writes and reads the fields of each archive record kind (bookmark, folder, tag, highlight,
 * master password) through CArchiveWriter and CArchiveReader, and packs a results sort into one
 * integer. Each reader takes the stored version of its record, picks the field order that version
 * used and fills in values for fields older versions lacked. Writers emit the current form, except
 * WriteBookmarkVersion and WriteOldFolderFields, which can produce older layouts. The archive
 * carries no field names, so the order of reads must match the order of writes exactly.
 */
#include "store/archive/Records.h"

namespace Records {

// Folders and bookmarks take any stored version; FolderLayoutFor and the version tests in
// ReadBookmark decide what is read.
bool FolderAccepts(quint32) {
    return true;
}

bool BookmarkAccepts(quint32) {
    return true;
}

// Tags, highlights and saved searches take only stored versions 1 and 2.
bool TagAccepts(quint32 version) {
    return version == 1 || version == 2;
}

bool HighlightAccepts(quint32 version) {
    return version == 1 || version == 2;
}

bool SavedSearchAccepts(quint32 version) {
    return version == 1 || version == 2;
}

// ---------------------------------------------------------------------------------------------
// Bookmark

void WriteBookmark(CArchiveWriter& ar, const CBookmarkRecord& r) {
    WriteBookmarkVersion(ar, BookmarkVersion, r);
}

// From version 8 on, texts go through WriteText and the tail grows with the version. Below 8 each
// version adds a block; e.g. version 5 writes the version 1 block, the version 2 block and the
// tags, but no check date. Version 0 writes nothing.
void WriteBookmarkVersion(CArchiveWriter& ar, quint32 version, const CBookmarkRecord& r) {
    if (version >= 8) {
        ar.WriteText(r.Name);
        ar.WriteText(r.Url);
        ar.WriteText(r.Comment);
        ar.WriteText(r.Notes);
        ar.WriteInt(r.Visits);
        ar.WriteInt(r.Rating);
        ar.WriteDateTime(r.DateAdded);
        ar.WriteDateTime(r.LastVisit);
        ar.WriteInt(r.Highlight);
        ar.WriteInt(r.CustomOrder);
        ar.WriteInt(r.Flags);
        ar.WriteInt(r.TabCount);
        ar.WriteInt(r.Browser);
        ar.WriteInt(r.CheckScore);
        ar.WriteDateTime(r.CheckDate);
        ar.WriteInt(r.Security);
        ar.WriteText(r.UserName);
        ar.WriteByteArray(r.PasswordData);
        ar.WriteByteArray(r.CustomTextData);
        ar.WriteIntArray(r.Tags);
        // Keyword and Description come last, so a reader of version 8 or 9 stops before them.
        if (version >= 10)
            ar.WriteWideText(r.Keyword);
        if (version >= 11)
            ar.WriteWideText(r.Description);
        return;
    }
    if (version >= 1) {
        ar.WriteAnsiText(r.Name);
        ar.WriteAnsiText(r.Url);
        ar.WriteAnsiText(r.Comment);
        ar.WriteInt(r.Visits);
        ar.WriteInt(r.Rating);
        ar.WriteDateTime(r.DateAdded);
        ar.WriteDateTime(r.LastVisit);
        ar.WriteInt(r.Highlight);
        ar.WriteInt(r.CustomOrder);
        ar.WriteInt(r.Flags);
        ar.WriteInt(r.TabCount);
        ar.WriteInt(r.Browser);
        ar.WriteInt(r.CheckScore);
        // A zero and two empty texts fill slots of the old layout; the reader reads and drops
        // them.
        ar.WriteInt(0);
        ar.WriteAnsiText(r.Notes);
        ar.WriteAnsiText({});
        ar.WriteAnsiText({});
    }
    if (version >= 2) {
        ar.WriteInt(r.Security);
        ar.WriteAnsiText(r.UserName);
        ar.WriteByteArray(r.PasswordData);
        ar.WriteByteArray(r.CustomTextData);
    }
    if (version >= 5)
        ar.WriteIntArray(r.Tags);
    if (version >= 7)
        ar.WriteDateTime(r.CheckDate);
}

void ReadBookmark(CArchiveReader& ar, quint32 s, CBookmarkRecord& r) {
    if (s >= 8) {
        r.Name = ar.ReadText();
        r.Url = ar.ReadText();
        r.Comment = ar.ReadText();
        r.Notes = ar.ReadText();
        r.Visits = ar.ReadInt();
        r.Rating = ar.ReadInt();
        r.DateAdded = ar.ReadDateTime();
        r.LastVisit = ar.ReadDateTime();
        r.Highlight = ar.ReadInt();
        r.CustomOrder = ar.ReadInt();
        r.Flags = ar.ReadInt();
        r.TabCount = ar.ReadInt();
        r.Browser = ar.ReadInt();
        r.CheckScore = ar.ReadInt();
        r.CheckDate = ar.ReadDateTime();
        r.Security = ar.ReadInt();
        r.UserName = ar.ReadText();
        r.PasswordData = ar.ReadByteArray();
        r.CustomTextData = ar.ReadByteArray();
        r.Tags = ar.ReadIntArray();
        // Before version 9 the flag 0x1 also stood for what 0x4 means now.
        if (s < 9 && (r.Flags & 0x1))
            r.Flags |= 0x4;
        if (s >= 10)
            r.Keyword = ar.ReadWideText();
        if (s >= 11)
            r.Description = ar.ReadWideText();
        return;
    }
    if (s >= 1) {
        r.Name = ar.ReadWideText();
        r.Url = ar.ReadWideText();
        r.Comment = ar.ReadWideText();
        r.Visits = ar.ReadInt();
        r.Rating = ar.ReadInt();
        r.DateAdded = ar.ReadDateTime();
        r.LastVisit = ar.ReadDateTime();
        r.Highlight = ar.ReadInt();
        r.CustomOrder = ar.ReadInt();
        r.Flags = ar.ReadInt();
        r.TabCount = ar.ReadInt();
        r.Browser = ar.ReadInt();
        r.CheckScore = ar.ReadInt();
        ar.ReadInt();
        r.Notes = ar.ReadWideText();
        ar.ReadWideText();
        ar.ReadWideText();
    }
    if (s >= 2) {
        r.Security = ar.ReadInt();
        r.UserName = ar.ReadWideText();
        r.PasswordData = ar.ReadByteArray();
        r.CustomTextData = ar.ReadByteArray();
    }
    // Defaults for fields the old versions lacked: every version below 4 gets one tab and browser
    // -1. The old 0..100 rating is rounded to tenths, e.g. 73 gives (73 + 5) / 10 = 7 and 95 gives
    // 10; widening to 64 bits keeps the + 5 from overflowing.
    if (s < 3) {
        r.TabCount = 1;
        r.Browser = -1;
        // Ratings were on a 0..100 scale.
        r.Rating = static_cast<qint32>((static_cast<qint64>(r.Rating) + 5) / 10);
    } else if (s == 3) {
        r.TabCount = 1;
        r.Browser = -1;
    }
    // Tags follow the version 2 block in the stream, and the check date follows them; versions 4
    // and 5 keep the tab count they read but get browser -1.
    if (s >= 5)
        r.Tags = ar.ReadIntArray();
    if (s == 4 || s == 5)
        r.Browser = -1;
    if (s >= 7)
        r.CheckDate = ar.ReadDateTime();
}

// ---------------------------------------------------------------------------------------------
// Folder

FolderLayout FolderLayoutFor(quint32 storedVersion) {
    // Stored version 0 means no fields, 1 and 2 the old layout (1 with a forced sort flag),
    // anything above 2 the current one.
    switch (storedVersion) {
    case 0:
        return FolderLayout::Nothing;
    case 1:
        return FolderLayout::OldVersion1;
    case 2:
        return FolderLayout::Old;
    default:
        return FolderLayout::Current;
    }
}

// Returns false only when nothing was read. The current layout returns true even when its inner
// version byte is below 3 and no fields were read; the final return is reached only for a value
// outside the enumeration.
bool ReadFolderFields(CArchiveReader& ar, FolderLayout layout, CFolderFields& f) {
    switch (layout) {
    case FolderLayout::Nothing:
        return false;
    case FolderLayout::Old:
    case FolderLayout::OldVersion1:
        f.Name = ar.ReadWideText();
        f.Expanded = ar.ReadInt();
        f.Highlight = ar.ReadInt();
        f.CustomPosition = ar.ReadInt();
        f.SortColumn = ar.ReadInt();
        f.SortFlags = ar.ReadInt();
        ar.ReadInt();
        f.Comment = ar.ReadWideText();
        ar.ReadWideText();
        ar.ReadWideText();
        if (layout == FolderLayout::OldVersion1)
            f.SortFlags |= 1;
        return true;
    case FolderLayout::Current:
        // The current layout carries its own version byte, and WriteFolderFields writes 3; a lower
        // byte leaves the fields as they were.
        if (ar.ReadByte() >= 3) {
            f.Expanded = ar.ReadInt();
            f.Highlight = ar.ReadInt();
            f.CustomPosition = ar.ReadInt();
            f.SortColumn = ar.ReadInt();
            f.SortFlags = ar.ReadInt();
            f.Name = ar.ReadText();
            f.Comment = ar.ReadText();
        }
        return true;
    }
    return false;
}

void WriteFolderFields(CArchiveWriter& ar, const CFolderFields& f) {
    ar.WriteByte(3);
    ar.WriteInt(f.Expanded);
    ar.WriteInt(f.Highlight);
    ar.WriteInt(f.CustomPosition);
    ar.WriteInt(f.SortColumn);
    ar.WriteInt(f.SortFlags);
    ar.WriteText(f.Name);
    ar.WriteText(f.Comment);
}

// Puts the name first and pads with a zero and two empty texts in the same places ReadFolderFields
// skips.
void WriteOldFolderFields(CArchiveWriter& ar, const CFolderFields& f) {
    ar.WriteAnsiText(f.Name);
    ar.WriteInt(f.Expanded);
    ar.WriteInt(f.Highlight);
    ar.WriteInt(f.CustomPosition);
    ar.WriteInt(f.SortColumn);
    ar.WriteInt(f.SortFlags);
    ar.WriteInt(0);
    ar.WriteAnsiText(f.Comment);
    ar.WriteAnsiText({});
    ar.WriteAnsiText({});
}

// ---------------------------------------------------------------------------------------------
// Tag

void WriteTag(CArchiveWriter& ar, const CTagRecord& r) {
    ar.WriteByte(2);
    ar.WriteInt(r.Id);
    ar.WriteText(r.Name);
}

void ReadTag(CArchiveReader& ar, quint32 storedVersion, CTagRecord& r) {
    if (storedVersion == 1) {
        r.Id = ar.ReadInt();
        r.Name = ar.ReadWideText();
        return;
    }
    // A record byte below 2 leaves the tag as it was and reads nothing more.
    if (ar.ReadByte() < 2)
        return;
    r.Id = ar.ReadInt();
    r.Name = ar.ReadText();
}

// ---------------------------------------------------------------------------------------------
// Highlight

void WriteHighlight(CArchiveWriter& ar, const CHighlightRecord& r) {
    ar.WriteByte(2);
    ar.WriteInt(r.Id);
    ar.WriteInt(r.Background);
    ar.WriteInt(r.Text);
    ar.WriteInt(r.SetFlags);
    ar.WriteInt(r.StyleFlags);
    ar.WriteText(r.Name);
    ar.WriteText(r.FontName);
}

void ReadHighlight(CArchiveReader& ar, quint32 storedVersion, CHighlightRecord& r) {
    // Stored version 1 has no record byte, puts the name before the colours and uses wide text.
    if (storedVersion == 1) {
        r.Id = ar.ReadInt();
        r.Name = ar.ReadWideText();
        r.Background = ar.ReadInt();
        r.Text = ar.ReadInt();
        r.SetFlags = ar.ReadInt();
        r.StyleFlags = ar.ReadInt();
        r.FontName = ar.ReadWideText();
        return;
    }
    const quint8 recordVersion = ar.ReadByte();
    // A record byte above 2 stops reading through CArchiveReader::Fail; one below 2 leaves the
    // highlight unchanged.
    if (recordVersion > 2)
        CArchiveReader::Fail(CArchiveException::Cause::BadSchema,
                             "unsupported highlight record version " +
                                 std::to_string(recordVersion));
    if (recordVersion < 2)
        return;
    r.Id = ar.ReadInt();
    r.Background = ar.ReadInt();
    r.Text = ar.ReadInt();
    r.SetFlags = ar.ReadInt();
    r.StyleFlags = ar.ReadInt();
    r.Name = ar.ReadText();
    r.FontName = ar.ReadText();
}

// ---------------------------------------------------------------------------------------------
// Master password

void WriteMasterPassword(CArchiveWriter& ar, const CMasterPasswordRecord& r) {
    // A leading 1 marks a stored digest; ReadMasterPassword reads the words only after finding 1,
    // otherwise it leaves the digest untouched.
    ar.WriteInt(1);
    for (quint32 word : r.Digest)
        ar.WriteUInt(word);
}

void ReadMasterPassword(CArchiveReader& ar, CMasterPasswordRecord& r) {
    if (ar.ReadInt() != 1)
        return;
    for (quint32& word : r.Digest)
        word = ar.ReadUInt();
}

// ---------------------------------------------------------------------------------------------
// Document

qint32 EncodeResultsSort(int sortColumn, bool ascending) {
    // Bit 31 marks an encoded value, bit 16 ascending, the low 16 bits the column; e.g. column 3
    // ascending gives 0x80010003, a negative qint32. Columns lose all but their low 16 bits, so -1
    // becomes 65535.
    return static_cast<qint32>(0x80000000u | (ascending ? 0x10000u : 0u) |
                               (static_cast<quint32>(sortColumn) & 0xFFFFu));
}

bool DecodeResultsSort(qint32 value, int& sortColumn, bool& ascending) {
    const auto bits = static_cast<quint32>(value);
    // A value without bit 31, i.e. any non-negative one, is not an encoded sort and leaves the
    // outputs unchanged; ascending is true when any of bits 16 to 30 is set.
    if (!(bits & 0x80000000u))
        return false;
    sortColumn = static_cast<int>(bits & 0xFFFFu);
    ascending = (bits & 0x7FFF0000u) != 0;
    return true;
}

} // namespace Records
