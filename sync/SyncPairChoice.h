#pragma once

#include "sync/BrowserLink.h"
#include "sync/BrowserSyncer.h"

#include <QString>
#include <QStringList>

#include <vector>

// The "Sync with browser" dialog's values: the connected browser profiles, the folders of the
// chosen profile, the chosen folder and the first synchronization's mode, and the preview of
// what that would do on each side. The dialog shows them and forwards the user's choices; the
// browser's answers arrive later (Folders, Preview).
class CSyncPairChoice {
public:
    struct SFolder {
        QString Id;
        QString Path; // "Bookmarks bar", "Bookmarks bar/News"
    };

    CSyncPairChoice(std::vector<SBrowserProfile> profiles, quint64 tesselFolder,
                    QString tesselPath);

    // "Chromium (1a2b3c4d)": the browser and the start of the profile id, which tells two
    // profiles of one browser apart.
    QStringList ProfileNames() const;
    const std::vector<SBrowserProfile>& Profiles() const { return m_profiles; }
    int Profile() const { return m_profile; }
    void SetProfile(int index);

    // The profile's folders from its whole tree (every folder below the invisible root, in tree
    // order); none until the tree came.
    void SetTree(const CBrowserMirror* tree);
    const std::vector<SFolder>& Folders() const { return m_folders; }
    int Folder() const { return m_folder; }
    void SetFolder(int index);

    BrowserSync::FirstSync Mode() const { return m_mode; }
    void SetMode(BrowserSync::FirstSync mode) { m_mode = mode; }

    // The preview of the chosen folder and mode, as lines for the dialog; empty until known.
    void SetPreview(const BrowserSync::SPreview& preview);
    void ClearPreview() { m_preview.clear(); }
    const QStringList& PreviewLines() const { return m_preview; }

    // Whether OK may start the pair: a profile and a folder chosen.
    bool CanStart() const;
    // The pair to add.
    BrowserSync::SPair Pair() const;

    // "3 added, 1 changed, 0 removed, 2 moved".
    static QString ChangesText(const BrowserSync::SSideChanges& changes);

private:
    std::vector<SBrowserProfile> m_profiles;
    quint64 m_tesselFolder;
    QString m_tesselPath;
    int m_profile = -1;
    std::vector<SFolder> m_folders;
    int m_folder = -1;
    BrowserSync::FirstSync m_mode = BrowserSync::FirstSync::MergeBoth;
    QStringList m_preview;
};
