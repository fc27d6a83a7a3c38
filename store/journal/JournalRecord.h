#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

class CBookmarkDocument;

// The records of the journal of edits, in the bookmark tree's own terms: what a change left in
// the document, by the ids of its bookmarks and folders (store/ItemIds.h), never how it was made.
// A record holds
//  - for each folder named: its fields and the ids of its bookmarks and subfolders in order;
//  - for each bookmark named: its fields;
// or the whole document (a change that is not known entry by entry: tags, highlight styles,
// saved searches, a new master password). Replaying the records in order onto the version of
// the file they were written against gives the document as it was when the last one was written.
namespace JournalRecord {

// The folder ids of the records: the top of the tree (whose entries are the root folders and
// Deleted Bookmarks) and Deleted Bookmarks itself; every other entry goes by its Uid.
constexpr quint64 TopId = 1;
constexpr quint64 TrashId = 2;

struct CChanges {
    QSet<quint64> Folders;
    QSet<quint64> Bookmarks;
    bool Whole = false;
    int Edits = 0; // how many edits the record stands for
    bool IsEmpty() const { return !Whole && Folders.isEmpty() && Bookmarks.isEmpty(); }
};

// The record of the changes as the document holds them now (folders and bookmarks that are no
// longer in the document are left out: their folders' lists say they are gone).
QByteArray Capture(const CBookmarkDocument& doc, const CChanges& changes);

struct CReplay {
    int Records = 0; // records applied
    int Edits = 0;   // the edits they stand for
    int Missing = 0; // entries named in a folder's list that no record or the file described
    QString Error;   // why a record could not be read (the records before it are applied)
};

// Applies the records in order to the document (which holds the version they were written
// against). The document's protection stays as it is.
CReplay Replay(CBookmarkDocument& doc, const QList<QByteArray>& records);

} // namespace JournalRecord
