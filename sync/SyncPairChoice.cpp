/*
 * Holds the pairing dialog's choices and clears whatever depends on a choice when it changes. A
 * new profile drops its folder list, folder and preview. A new tree rebuilds the folder list. A
 * new folder drops the preview. CanStart requires both a profile and a folder index, and Pair
 * packs them, the mode and the Tessel folder into an SPair.
 */
#include "sync/SyncPairChoice.h"

#include <functional>

using namespace BrowserSync;

CSyncPairChoice::CSyncPairChoice(std::vector<SBrowserProfile> profiles, quint64 tesselFolder,
                                 QString tesselPath)
    : m_profiles(std::move(profiles)), m_tesselFolder(tesselFolder),
      m_tesselPath(std::move(tesselPath)) {
    // The first profile is preselected when there is one, so the folder list can be requested at
    // once.
    if (!m_profiles.empty())
        m_profile = 0;
}

QStringList CSyncPairChoice::ProfileNames() const {
    QStringList names;
    for (const SBrowserProfile& p : m_profiles)
        names.append(QStringLiteral("%1 (%2)").arg(
            p.Browser.isEmpty() ? QStringLiteral("Browser") : p.Browser, p.Profile.left(8)));
    return names;
}

void CSyncPairChoice::SetProfile(int index) {
    if (index == m_profile)
        return;
    // Any index outside the list becomes -1, meaning nothing chosen, which CanStart and Pair treat
    // as missing. Choosing the same profile again returns above and keeps its folders.
    m_profile = index >= 0 && index < int(m_profiles.size()) ? index : -1;
    m_folders.clear();
    m_folder = -1;
    m_preview.clear();
}

void CSyncPairChoice::SetTree(const CBrowserMirror* tree) {
    m_folders.clear();
    m_folder = -1;
    m_preview.clear();
    if (!tree)
        return;
    const SBrowserNode* root = tree->Find(tree->RootId());
    if (!root)
        return;
    std::function<void(const SBrowserNode&, const QString&)> walk = [&](const SBrowserNode& n,
                                                                        const QString& path) {
        for (const QString& id : n.Children) {
            const SBrowserNode* child = tree->Find(id);
            if (!child || !child->Folder)
                continue;
            // Only folders are listed, depth first, so each follows its parent. Paths join titles
            // with "/" from the top level down: "Bookmarks bar", then "Bookmarks bar/News".
            const QString childPath = path.isEmpty() ? child->Title : path + u'/' + child->Title;
            m_folders.push_back({child->Id, childPath});
            walk(*child, childPath);
        }
    };
    walk(*root, QString());
    if (!m_folders.empty())
        m_folder = 0;
}

void CSyncPairChoice::SetFolder(int index) {
    m_folder = index >= 0 && index < int(m_folders.size()) ? index : -1;
    m_preview.clear();
}

QString CSyncPairChoice::ChangesText(const SSideChanges& c) {
    return QStringLiteral("%1 added, %2 changed, %3 removed, %4 moved")
        .arg(c.Added)
        .arg(c.Changed)
        .arg(c.Removed)
        .arg(c.Moved);
}

void CSyncPairChoice::SetPreview(const SPreview& preview) {
    // With no profile chosen, or a profile without a browser name, the second line says "the
    // browser".
    const QString browser = m_profile >= 0 ? m_profiles[m_profile].Browser : QString();
    m_preview = {
        QStringLiteral("In Tessel: ") + ChangesText(preview.Tessel),
        QStringLiteral("In %1: ").arg(browser.isEmpty() ? QStringLiteral("the browser") : browser) +
            ChangesText(preview.Browser)};
    // The conflicts line is added only for a nonzero count, so a preview without conflicts has
    // exactly two lines.
    if (preview.Conflicts)
        m_preview.append(QStringLiteral("Conflicts: %1 (the other value is kept in the comment "
                                        "or the \"Sync conflicts\" folder)")
                             .arg(preview.Conflicts));
}

bool CSyncPairChoice::CanStart() const {
    return m_profile >= 0 && m_folder >= 0;
}

SPair CSyncPairChoice::Pair() const {
    SPair pair;
    pair.TesselFolder = m_tesselFolder;
    pair.TesselPath = m_tesselPath;
    if (m_profile >= 0) {
        pair.Profile = m_profiles[m_profile].Profile;
        pair.Browser = m_profiles[m_profile].Browser;
    }
    if (m_folder >= 0) {
        pair.BrowserFolder = m_folders[m_folder].Id;
        pair.BrowserPath = m_folders[m_folder].Path;
    }
    pair.Mode = m_mode;
    return pair;
}
