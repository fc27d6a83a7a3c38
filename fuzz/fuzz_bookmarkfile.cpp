// Feeds arbitrary bytes to the bookmark file reader as the document opens a file: the header, the
// expansion of the body and the document record (a file without the signature is read as an
// old headerless archive). A document that was read is written again and must read back the
// same (its JSON dump, apart from the versions of the file it came from).
#include "store/BookmarkDocument.h"
#include "store/DocumentJson.h"
#include "store/archive/BookmarkFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

// The dump without the fields that tell which file the document came from.
QByteArray ContentOf(const CBookmarkDocument& doc) {
    QByteArray dump = DocumentJson::Dump(doc);
    for (const char* key : {"contentVersion", "headerVersion", "protected"}) {
        const qsizetype at = dump.indexOf(QByteArray("\"") + key + "\"");
        if (at >= 0)
            dump.remove(at, dump.indexOf('\n', at) - at);
    }
    return dump;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CBookmarkDocument doc;
    try {
        // No key source: a protected file counts as a cancelled password prompt.
        const BookmarkFile::COpenResult opened = BookmarkFile::OpenBytes(bytes, {});
        if (opened.Status != BookmarkFile::OpenStatus::Ok)
            return 0;
        doc.ReadArchive(opened.Archive);
    } catch (const std::exception&) {
        return 0; // a damaged file: the document reports it and stays empty
    }
    const QByteArray again = doc.WriteArchive();
    CBookmarkDocument copy;
    try {
        copy.ReadArchive(again);
    } catch (const std::exception&) {
        std::abort(); // what the program writes it must read
    }
    if (ContentOf(copy) != ContentOf(doc))
        std::abort(); // the write lost or changed something that was read
    return 0;
}
