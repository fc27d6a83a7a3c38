#pragma once

#include "exchange/Favorites.h"

#include <QString>
#include <memory>
#include <unordered_map>

class CArchiveClassRegistry;
class CArchiveReader;
class CArchiveWriter;
class CHighlightItem;
class CHighlightManager;
class CFolder;
class CTagManager;
class IPrompter;

// The proprietary export file (".tpf"): one uncompressed archive holding the format version 4
// and the contents of one folder (bookmarks and subfolders, each list from last to first).
// Texts are UTF-8; highlight styles travel as "CHighlightItem" objects, a style used again
// being written as a back-reference. Passwords, custom texts and security levels are not
// carried.
class CTpfExchange {
public:
    static constexpr qint32 FormatVersion = 4;
    static constexpr int FilterText = 260;                // "Proprietary Format (*.tpf)|*.tpf||"
    static constexpr int UnexpectedFormatMessage = 61728; // "Unexpected file format."
    // Folders nested deeper than this in a file are refused as a format error.
    static constexpr int MaxDepth = 256;

    enum class Result {
        Ok,
        CannotOpen,       // the file could not be opened, created or written
        UnexpectedFormat, // wrong version, damaged or short file (what was read stays)
    };

    // The document's tag list and highlight styles; without a merge function bookmarks are
    // merged by CImportExportBookmarks::AddImportedBookmark.
    CTpfExchange(CTagManager& tags, CHighlightManager& highlights,
                 AddImportedBookmarkFn addImported = {});
    ~CTpfExchange();
    CTpfExchange(const CTpfExchange&) = delete;
    CTpfExchange& operator=(const CTpfExchange&) = delete;

    // Writes the folder's contents into the file (replaced as a whole only when the writing
    // succeeded).
    Result ExportProprietaryFile(CFolder* folder, const QString& path);
    // Reads the file into the folder.
    Result ImportProprietaryFile(CFolder* folder, const QString& path);
    // The same, showing message 61728 for a bad file.
    Result ImportProprietaryFile(CFolder* folder, const QString& path, IPrompter& prompter);

    // The file's bytes for a folder, and reading such bytes (these throw CArchiveException).
    QByteArray ExportBytes(CFolder* folder);
    void ImportBytes(CFolder* folder, const QByteArray& bytes);

    void WriteFolderContents(CFolder* folder, CArchiveWriter& ar);
    void ReadFolderContents(CFolder* folder, CArchiveReader& ar, int depth = 0);

    // Bookmarks added or updated and folders made by the last import.
    int ImportedBookmarks() const { return m_importedBookmarks; }
    int CreatedFolders() const { return m_createdFolders; }

private:
    qint32 StyleId(CArchiveReader& ar);

    CTagManager& m_tags;
    CHighlightManager& m_highlights;
    CFavoritesExchange m_merge;
    std::unique_ptr<CArchiveClassRegistry> m_registry;
    // Styles read from the file (the reader's objects) and the document style each became.
    std::unordered_map<const CHighlightItem*, qint32> m_styleIds;
    int m_importedBookmarks = 0;
    int m_createdFolders = 0;
};
