#pragma once

#include <QList>
#include <QString>

// Every file filter the program's file choosers show, in the form Qt's file dialogs read:
// "Name (*.a *.b);;Other (*)". Patterns inside the parentheses are separated by spaces; Qt
// takes "*.htm;*.html" for one pattern that no file name matches.
namespace FileFilters {

enum class Id {
    Document,     // "Tessel Files (*.tsb);;All Files (*)": open and save the bookmark file
    DocumentOnly, // "Tessel Files (*.tsb)": save a backup copy
    Html,         // text 251: Netscape bookmark files and HTML pages
    BrowserFiles, // text 251, the browsers' own stores, every file: the import's "Add file..."
    Opera,        // text 252
    Tpf,          // text 260
    TagList,      // text 342
    Backups,      // backup copies for the restore list
    Pdf,          // printing to a file
    AllFiles,     // documents to bookmark, text files to scan, browser programs
};

// Every Id, in the order above.
QList<Id> All();

// The filter of a chooser.
QString Filter(Id id);

// A filter of the numbered texts in their Windows form ("Name (*.a;*.b)|*.a;*.b|All Files
// (*.*)|*.*||") in Qt's form ("Name (*.a *.b);;All Files (*)"): patterns separated by
// spaces, "*.*" (every file on Windows) as "*".
QString FromDialogText(const QString& text);

} // namespace FileFilters
