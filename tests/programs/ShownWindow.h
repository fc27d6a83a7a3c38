#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What a program test reads back of tesselbox: the window as the probe plugin reports it, and
// the saved file through "tesselcli dump".
namespace programs {

struct Shown {
    QString folder;
    QString box;          // the find box's text
    QStringList rows;     // "name<TAB>url"
    QString modal;        // the title of the modal dialog up, empty without one
    QString message;      // the text of a modal message box up, empty without one
    QString current;      // the name of the bookmark list's current row
    QString focus;        // the class of the widget with the keyboard focus
    QString status;       // the status bar's message
    QStringList selected; // the names of the list's selected rows
    QStringList menu;     // the entries of an open popup menu
};

// The probe plugin's report file.
Shown ReadShown(const QString& file);

// "name<TAB>url" of the bookmarks of the folder named so, from "tesselcli dump".
QStringList DumpedFolder(const QString& file, const QString& name, const QProcessEnvironment& env);

} // namespace programs
