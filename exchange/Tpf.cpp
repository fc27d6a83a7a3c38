/*
 * Writes a folder tree to, and reads it back from, a versioned archive. The archive holds a
 * version number, then for each folder a bookmark count with each bookmark's fields (last to
 * first), a subfolder count, and each subfolder's fields followed recursively by its own contents.
 * Highlight styles go through the archive's class registry as CHighlightItem objects, registered
 * in the constructor. On reading, StyleId merges each distinct stored style into the document
 * once, using m_styleIds, which is keyed by the reader's object pointer. ImportBytes resets the
 * counters and the style map first. Reading errors surface as CArchiveException, which
 * ImportProprietaryFile turns into UnexpectedFormat while keeping whatever was already merged.
 */
#include "exchange/Tpf.h"

#include "common/FolderSync.h"
#include "common/Prompter.h"
#include "common/RegularFile.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/HighlightItem.h"
#include "store/HighlightManager.h"
#include "store/TagManager.h"
#include "store/archive/Archive.h"
#include "store/archive/Records.h"

#include <QFile>
#include <QSaveFile>

namespace {

// The status and the raw value are stored separately, so a null or invalid date survives the round
// trip through FromArchive.
CArchiveDateTime ToArchive(const COleDateTime& date) {
    CArchiveDateTime value;
    value.Status = static_cast<qint32>(date.GetStatus());
    value.Value = date.GetValue();
    return value;
}

// Any stored status other than the three known ones becomes invalid, so an unexpected word never
// produces a date marked valid.
COleDateTime FromArchive(const CArchiveDateTime& value) {
    COleDateTime::DateTimeStatus status = COleDateTime::valid;
    if (value.Status == CArchiveDateTime::Invalid)
        status = COleDateTime::invalid;
    else if (value.Status == CArchiveDateTime::Null)
        status = COleDateTime::null;
    else if (value.Status != CArchiveDateTime::Valid)
        status = COleDateTime::invalid;
    return COleDateTime(value.Value, status);
}

// Colors and flags are cast to signed 32 bits for the record, and ReadStyle casts them back, so
// the bit patterns round-trip: 0xFFFFFFFF is stored as -1 and read back as 0xFFFFFFFF.
void WriteStyle(CArchiveWriter& ar, const CHighlightItem& item) {
    Records::CHighlightRecord r;
    r.Id = item.Id;
    r.Background = static_cast<qint32>(item.BackColor);
    r.Text = static_cast<qint32>(item.TextColor);
    r.SetFlags = static_cast<qint32>(item.SetFlags);
    r.StyleFlags = static_cast<qint32>(item.Style);
    r.Name = item.Name;
    r.FontName = item.FontFace;
    Records::WriteHighlight(ar, r);
}

// The record is read with the class version stored in the archive, so ReadHighlight can follow the
// layout that was actually written.
void ReadStyle(CArchiveReader& ar, CHighlightItem& item) {
    Records::CHighlightRecord r;
    Records::ReadHighlight(ar, ar.StoredClassVersion(), r);
    item.Id = r.Id;
    item.BackColor = static_cast<quint32>(r.Background);
    item.TextColor = static_cast<quint32>(r.Text);
    item.SetFlags = static_cast<quint32>(r.SetFlags);
    item.Style = static_cast<quint32>(r.StyleFlags);
    item.Name = r.Name;
    item.FontFace = r.FontName;
}

// Declared noreturn so that callers need no value after it. It relies on Fail not returning.
[[noreturn]] void FormatError(const std::string& what) {
    CArchiveReader::Fail(CArchiveException::Cause::BadFormat, what);
}

// A negative count is a format error rather than a loop that runs zero times; a damaged count of
// -5 stops the import.
qint32 ReadCountOf(CArchiveReader& ar, const char* what) {
    const qint32 count = ar.ReadInt();
    if (count < 0)
        FormatError(std::string("negative number of ") + what);
    return count;
}

} // namespace

// The registry is owned by this object and learns the style class's writer and reader, so
// WriteObject and ReadObject for CHighlightItem can use them.
CTpfExchange::CTpfExchange(CTagManager& tags, CHighlightManager& highlights,
                           AddImportedBookmarkFn addImported)
    : m_tags(tags), m_highlights(highlights), m_merge(std::move(addImported)),
      m_registry(std::make_unique<CArchiveClassRegistry>()) {
    m_registry->Register<CHighlightItem>(Records::HighlightClass, Records::HighlightVersion,
                                         WriteStyle, ReadStyle, Records::HighlightAccepts);
}

CTpfExchange::~CTpfExchange() = default;

QByteArray CTpfExchange::ExportBytes(CFolder* folder) {
    CArchiveWriter ar(*m_registry);
    ar.WriteInt(FormatVersion);
    WriteFolderContents(folder, ar);
    return ar.TakeData();
}

CTpfExchange::Result CTpfExchange::ExportProprietaryFile(CFolder* folder, const QString& path) {
    const QByteArray bytes = ExportBytes(folder);
    // QSaveFile writes to a separate file and replaces the target only on commit, so a failed
    // export leaves any earlier file untouched.
    QSaveFile file(path);
    // Unbuffered: a short write must fail here, not be committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Result::CannotOpen;
    // A short write and a failed commit are both reported as CannotOpen.
    if (file.write(bytes) != bytes.size() || !CommitSynced(file))
        return Result::CannotOpen;
    return Result::Ok;
}

// Both lists are walked from the last element to the first: bookmarks A, B, C are written as C, B,
// A. Each count is written before its elements, as ReadCountOf expects.
void CTpfExchange::WriteFolderContents(CFolder* folder, CArchiveWriter& ar) {
    ar.WriteInt(static_cast<qint32>(folder->Bookmarks.size()));
    for (qsizetype i = folder->Bookmarks.size() - 1; i >= 0; --i) {
        const CBookmark* b = folder->Bookmarks[i];
        ar.WriteText(b->Name);
        ar.WriteText(b->Url());
        ar.WriteText(b->Description);
        ar.WriteText(b->Comment);
        ar.WriteText(b->Keyword);
        ar.WriteText(b->Notes);
        ar.WriteText(b->UserName);
        // The tags are written as text through a copy bound to this tag manager, so the file
        // carries tag names; reading turns those names back into tag ids.
        CTags named(b->Tags);
        named.Manager = &m_tags;
        ar.WriteText(named.Text());
        ar.WriteInt(b->Visits);
        ar.WriteInt(b->Rating);
        ar.WriteDateTime(ToArchive(b->DateAdded));
        ar.WriteDateTime(ToArchive(b->LastVisit));
        ar.WriteDateTime(ToArchive(b->CheckDate));
        ar.WriteInt(b->Browser);
        ar.WriteInt(b->CheckScore);
        ar.WriteInt(b->TabCount);
        ar.WriteInt(b->CustomOrder);
        // The three flags take one byte each, in this order, and ReadFolderContents reads them
        // back in the same order.
        ar.WriteByte(b->HasFlag(CBookmark::ExcludeFromDeadLinkCheck) ? 1 : 0);
        ar.WriteByte(b->HasFlag(CBookmark::SendPasswordAfterUserName) ? 1 : 0);
        ar.WriteByte(b->HasFlag(CBookmark::SubmitLogon) ? 1 : 0);
        ar.WriteObject<CHighlightItem>(m_highlights.FindHighlight(b->Highlight));
    }
    ar.WriteInt(static_cast<qint32>(folder->Folders.size()));
    for (qsizetype i = folder->Folders.size() - 1; i >= 0; --i) {
        CFolder* sub = folder->Folders[i];
        ar.WriteText(sub->Name);
        ar.WriteText(sub->Comment);
        // Expanded is written as a whole int of 1 or 0; reading keeps only bit 0.
        ar.WriteInt(sub->Expanded ? 1 : 0);
        ar.WriteInt(sub->SortColumn);
        ar.WriteByte(sub->SortAscending ? 1 : 0);
        ar.WriteObject<CHighlightItem>(m_highlights.FindHighlight(sub->Highlight));
        // A subfolder's own fields come before its contents, so the reader can find or create it
        // before filling it. Writing does not limit depth, but reading refuses nesting deeper than
        // MaxDepth.
        WriteFolderContents(sub, ar);
    }
}

// Returns -1 when the file holds no style here, so the caller keeps the current highlight;
// otherwise it returns a document style id.
qint32 CTpfExchange::StyleId(CArchiveReader& ar) {
    const CHighlightItem* read = ar.ReadObject<CHighlightItem>();
    if (!read)
        return -1;
    // A back-reference gives the same object again: it maps to the style it became before.
    auto found = m_styleIds.find(read);
    if (found != m_styleIds.end())
        return found->second;
    // A copy is merged, so the reader's object stays with the reader. A null result from
    // MergeStyle maps to id 0, and that mapping is remembered like any other.
    auto copy = std::make_unique<CHighlightItem>();
    copy->CopyStyleFrom(*read);
    const CHighlightItem* used = m_highlights.MergeStyle(std::move(copy));
    const qint32 id = used ? used->Id : 0;
    m_styleIds.emplace(read, id);
    return id;
}

// Depth is checked before anything is read. The top folder is depth 0, so a chain of MaxDepth+1
// nested subfolders fails with a format error.
void CTpfExchange::ReadFolderContents(CFolder* folder, CArchiveReader& ar, int depth) {
    if (depth > MaxDepth)
        FormatError("folders nested too deeply");
    const qint32 count = ReadCountOf(ar, "bookmarks");
    for (qint32 i = 0; i < count; ++i) {
        const QString name = ar.ReadText();
        const QString url = ar.ReadText();
        // The merge function receives only the name and the URL; every later field overwrites the
        // returned bookmark's value. The counter goes up for each record, whether the bookmark was
        // new or updated.
        CBookmark* b = m_merge.AddImported(folder, name, url, std::nullopt, std::nullopt);
        ++m_importedBookmarks;
        b->Description = ar.ReadText();
        b->Comment = ar.ReadText();
        b->Keyword = ar.ReadText();
        b->Notes = ar.ReadText();
        b->UserName = ar.ReadText();
        CTags tags(&m_tags);
        // The stored tag text is turned into this document's tag ids before being assigned to the
        // bookmark.
        m_tags.AddTagsFromText(tags, ar.ReadText());
        b->Tags.Assign(tags);
        b->Visits = ar.ReadInt();
        b->Rating = ar.ReadInt();
        b->DateAdded = FromArchive(ar.ReadDateTime());
        b->LastVisit = FromArchive(ar.ReadDateTime());
        b->CheckDate = FromArchive(ar.ReadDateTime());
        b->Browser = ar.ReadInt();
        b->CheckScore = ar.ReadInt();
        b->TabCount = ar.ReadInt();
        b->CustomOrder = ar.ReadInt();
        b->SetFlag(CBookmark::ExcludeFromDeadLinkCheck, ar.ReadByte() != 0);
        b->SetFlag(CBookmark::SendPasswordAfterUserName, ar.ReadByte() != 0);
        b->SetFlag(CBookmark::SubmitLogon, ar.ReadByte() != 0);
        // The style object is read even when it is not used, so the reader stays aligned with the
        // fields that follow.
        const qint32 style = StyleId(ar);
        if (style >= 0)
            b->Highlight = style;
    }
    const qint32 folders = ReadCountOf(ar, "folders");
    for (qint32 i = 0; i < folders; ++i) {
        const QString name = ar.ReadText();
        // A subfolder with the same name is reused, so importing the same file twice merges into
        // it instead of duplicating it. Only newly made folders are counted.
        CFolder* sub = folder->FindSubfolder(name);
        if (!sub) {
            sub = new CFolder(name);
            folder->AddFolder(sub);
            ++m_createdFolders;
        }
        sub->Comment = ar.ReadText();
        // The folder keeps one flag of the stored word: bit 0, Expanded.
        sub->Expanded = (ar.ReadInt() & 1) != 0;
        sub->SortColumn = ar.ReadInt();
        // Only bit 0 of the stored byte decides the sort direction.
        sub->SortAscending = (ar.ReadByte() & 1) != 0;
        const qint32 style = StyleId(ar);
        if (style >= 0)
            sub->Highlight = style;
        ReadFolderContents(sub, ar, depth + 1);
    }
}

// The style map is cleared again at the end because its keys point at objects owned by the reader,
// which dies with ar.
void CTpfExchange::ImportBytes(CFolder* folder, const QByteArray& bytes) {
    m_styleIds.clear();
    m_importedBookmarks = 0;
    m_createdFolders = 0;
    CArchiveReader ar(*m_registry, bytes);
    if (ar.ReadInt() != FormatVersion)
        CArchiveReader::Fail(CArchiveException::Cause::BadSchema, "not a version 4 export file");
    ReadFolderContents(folder, ar);
    m_styleIds.clear();
}

CTpfExchange::Result CTpfExchange::ImportProprietaryFile(CFolder* folder, const QString& path) {
    QByteArray bytes;
    // A file that cannot be read is CannotOpen, kept apart from the format errors below.
    if (!RegularFile::Read(path, bytes))
        return Result::CannotOpen;
    try {
        ImportBytes(folder, bytes);
    } catch (const CArchiveException&) {
        // A throw skips ImportBytes' final clear, so the map is cleared here. The counters keep
        // the values of the partial import.
        m_styleIds.clear();
        return Result::UnexpectedFormat;
    }
    return Result::Ok;
}

CTpfExchange::Result CTpfExchange::ImportProprietaryFile(CFolder* folder, const QString& path,
                                                         IPrompter& prompter) {
    // The message is shown only for a format error; CannotOpen is left for the caller to report.
    const Result result = ImportProprietaryFile(folder, path);
    if (result == Result::UnexpectedFormat)
        prompter.Ask(UnexpectedFormatMessage, PromptButtons::Ok, PromptIcon::Warning);
    return result;
}
