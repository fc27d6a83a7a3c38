#pragma once

#include <QString>

class CFolder;

// The folder a FOLDERPATH of the command line names below root (--folder, --into, --from):
// folder names from the root down, separated by "/", compared without regard to case; empty
// parts are ignored, so "", "/" and "a//b/" are the root, the root and "a/b". The first name
// may be the root's own name: it then names the root itself, unless the root has a subfolder of
// that name, which comes first. Null when a name is not found.
CFolder* ResolveFolderPath(CFolder* root, const QString& path);
