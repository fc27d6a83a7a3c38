#pragma once

#include <QByteArray>
#include <QString>

#include "security/ModernCipher.h"
#include "store/ProtectionForm.h"

#include <optional>

class CBookmarkDocument;

// The whole document as JSON (the form of "tesselcli dump" and "tesselcli create").
//
// Keys: contentVersion, headerVersion, protected, protection, kdf, digest, currentFolder and
// preselectedFolder (root index then child indexes down the tree; "trash" for Deleted Bookmarks,
// ["trash", i, ...] below it; null for none), searchResults {sortColumn, sortAscending}, roots and
// trash (folders: name, comment, expanded, highlight, customPosition, sortColumn, sortAscending,
// bookmarks, folders), highlights, tags {id, name}, nextTagId, savedSearches (id, name and the
// criteria: FindFlags, Text, Folder, StartOver, RatingMin, RatingMax, VisitsMin, VisitsMax,
// AddedFrom, AddedTo, VisitedFrom, VisitedTo). A bookmark has every field under its own name,
// PasswordData and CustomTextData as lower-case hex, Tags as ids, dates as {status, value} with
// the value printed with 17 significant digits.
namespace DocumentJson {
QByteArray Dump(const CBookmarkDocument& doc);
// Fills the document from that JSON: what it leaves out takes the values of a new document
// (nextTagId, contentVersion and headerVersion follow from the rest). A key that is not one of
// those above at its place is an error naming it. False with the reason in error; the document
// is then empty.
//
// "protection" names the form ("none", "original (SHA-1 key, Blowfish ECB)", "modern (Argon2id,
// XChaCha20-Poly1305)"; the first word is enough) and, for the modern form, "kdf" the cost of
// its key ({passes, memoryKiB}). A key of the modern form needs the password, which the JSON
// does not hold: Build reports both in protection for the caller to apply.
struct CJsonProtection {
    std::optional<ProtectionForm> Form;
    std::optional<ModernCipher::CKdfParams> Kdf;
};
bool Build(const QByteArray& json, CBookmarkDocument& doc, QString& error,
           CJsonProtection* protection = nullptr);
} // namespace DocumentJson
