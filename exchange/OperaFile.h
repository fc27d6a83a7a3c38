#pragma once

#include <QString>
#include <QStringList>

class CImportExportBookmarks;
class CFolder;
class IFileChooser;

// Where Opera keeps its bookmark file, and the import command's steps around the reader.
namespace OperaFiles {

// The initial file name of the open dialog: the hotlist of Opera's profile folder below the
// application-data folder ("bookmarks.adr", else the older "opera6.adr"), else that folder
// itself. On this platform Opera's profile folder is ".opera" in the home folder.
QString InitialFileName(const QString& homeFolder);

// The dialog filter of message 252, "Opera bookmarks (*.adr)|*.adr||", in the chooser's form.
QString DialogFilter();

// ImportOperaBookmarks without the view update: asks for a file (Cancel ends, false) and reads
// it into the folder. True when a file was opened and read; the caller then marks the document
// modified and, when asked to, tells the views that the tree changed.
bool ImportOperaBookmarks(CImportExportBookmarks& io, CFolder* folder, IFileChooser& chooser,
                          const QString& homeFolder);

} // namespace OperaFiles
