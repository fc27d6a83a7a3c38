#pragma once

#include <QString>
#include <QStringList>

class CPortablePathResolver;
class ISettingsStore;

// The most recently used bookmark files, most recent first ("Recent File List", values
// "File1" to "File15"). In portable mode a file inside the program folder is stored relative
// to it and resolved again when read.
class CRecentFileList {
public:
    static constexpr int kSize = 15;
    static constexpr int kDisplayLength = 70;

    CRecentFileList(ISettingsStore& store, const CPortablePathResolver* portablePaths);

    void ReadList();
    void WriteList() const;

    // Puts the path first (an entry for the same path moves up).
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& Files() const { return m_files; }
    QString First() const { return m_files.value(0); }

    // The name shown in the menu: the path, shortened in its middle to at most 70 characters
    // (the file name kept whole where it fits).
    static QString DisplayName(const QString& path);

private:
    ISettingsStore& m_store;
    const CPortablePathResolver* m_portablePaths;
    QStringList m_files;
};
