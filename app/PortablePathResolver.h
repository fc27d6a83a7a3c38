#pragma once

#include <QString>

// Turns paths stored relative to the program folder into full paths and back. Exists in both
// modes; every component that stores or uses a path that may be relative goes through it.
//
// A path is relative to the program folder when it begins with "." ("./Data/my.tsb",
// "../Backups", "."): it is appended to the program folder and cleaned ("." and ".." parts
// removed, lexically). Every other path (absolute, empty, "Data/x") is used as it is.
//
// Two paths are "on different drives" when they lie on different file systems: the device
// numbers of the nearest existing folder (or file) of each differ. A path on another file
// system (a USB stick versus the home folder) is therefore stored as a full path.
class CPortablePathResolver {
public:
    enum class Kind { Auto, File, Folder };

    // programFolder: the folder of the running program file, without a trailing slash.
    explicit CPortablePathResolver(QString programFolder);

    const QString& ProgramFolder() const { return m_programFolder; }

    QString Resolve(const QString& path) const;
    bool IsRelative(const QString& path) const;
    bool Exists(const QString& path) const;
    // "./x/y" or "../x" form of the path from the program folder, "." for the folder itself;
    // empty when the path is not absolute or lies on another file system. The kind (file or
    // folder target) does not change the text.
    QString MakeRelative(const QString& path, Kind kind = Kind::Auto) const;
    // The form in which a path the user chose is stored: a relative path is kept in portable
    // mode and resolved otherwise; another path is made relative in portable mode where
    // possible and kept as it is otherwise.
    QString MakeStorable(const QString& path, bool portable, Kind kind = Kind::Auto) const;

private:
    QString m_programFolder;
};
