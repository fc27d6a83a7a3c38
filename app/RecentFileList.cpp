/*
 * Holds recent bookmark files in memory, most recent first: ReadList loads "File1" to "File15",
 * Add and Remove edit the list, WriteList stores it. Paths stay resolved in memory and, with a
 * resolver, are made relative only on writing.
 */
#include "app/RecentFileList.h"

#include "app/PortablePathResolver.h"
#include "app/SettingsStore.h"

#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("Recent File List");

QString EntryName(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}
} // namespace

CRecentFileList::CRecentFileList(ISettingsStore& store, const CPortablePathResolver* portablePaths)
    : m_store(store), m_portablePaths(portablePaths) {}

void CRecentFileList::ReadList() {
    m_files.clear();
    for (int i = 0; i < kSize; ++i) {
        QString path = m_store.GetText(kSection, EntryName(i));
        if (path.isEmpty())
            continue;
        if (m_portablePaths)
            path = m_portablePaths->Resolve(path);
        // Duplicates are checked after resolving, so a relative and a full form of one file are
        // kept once.
        if (!m_files.contains(path))
            m_files << path;
    }
}

void CRecentFileList::WriteList() const {
    CSettingsBatch batch(m_store);
    for (int i = 0; i < kSize; ++i) {
        if (i >= m_files.size()) {
            // Slots past the list's end are deleted so a longer earlier list leaves no stale
            // entries.
            m_store.DeleteValue(kSection, EntryName(i));
            continue;
        }
        QString stored = m_files[i];
        if (m_portablePaths) {
            const QString relative =
                m_portablePaths->MakeRelative(stored, CPortablePathResolver::Kind::File);
            if (!relative.isEmpty())
                stored = relative;
        }
        m_store.WriteText(kSection, EntryName(i), stored);
    }
}

void CRecentFileList::Add(const QString& path) {
    if (path.isEmpty())
        return;
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > kSize)
        m_files.removeLast();
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < m_files.size())
        m_files.removeAt(index);
}

QString CRecentFileList::DisplayName(const QString& path) {
    if (path.size() <= kDisplayLength)
        return path;
    const QString name = QFileInfo(path).fileName();
    const QString ellipsis = QStringLiteral("...");
    // Example: a 20-character name keeps 70 - 20 - 3 - 1 = 46 leading characters, giving 46 + 3 +
    // 1 + 20 = 70; a name of 66 or more falls back to the last 67 characters behind the ellipsis.
    const qsizetype keep = kDisplayLength - name.size() - ellipsis.size() - 1;
    if (keep <= 0)
        return ellipsis + path.right(kDisplayLength - ellipsis.size());
    return path.left(keep) + ellipsis + QLatin1Char('/') + name;
}
