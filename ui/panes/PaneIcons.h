#pragma once

#include <QIcon>

// The icons of the folder tree and the bookmark list: the desktop theme's icon when the theme
// has one, else our own drawing compiled in under ":/icons/".
namespace PaneIcons {

QIcon Folder();
// A folder shown open: the selected folder of the tree.
QIcon OpenFolder();
QIcon SearchResults();
QIcon TrashEmpty();
QIcon TrashFull();
// Row icons of the bookmark list: a web page, or a document, program or folder ("file://").
QIcon WebPage();
QIcon File();

} // namespace PaneIcons
