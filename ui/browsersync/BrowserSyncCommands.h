#pragma once

#include "sync/BrowserLink.h"

#include <QObject>
#include <QTimer>

#include <boost/signals2/connection.hpp>

#include <memory>

class CWindowContext;
class ISignInControl;
class CFolder;
class QWidget;
class CBrowserMirror;
namespace BrowserSync {
class CBrowserSyncer;
struct SPair;
} // namespace BrowserSync

// The window's side of the two-way synchronization with the browsers' bookmarks: the live link
// to the add-ons (through tesselbridge), the syncer over the open document with the pairs kept
// beside the settings (what a browser changed is saved half a second later), "Sync with browser..."
// (33902) of a folder's menu, and the pairs' page of Options. Made only when the settings live in a
// file (the pairs' file goes beside it).
class CBrowserSyncCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int SyncWithBrowser = 33902;

    // signIn: the window's sign-in state (a pair of a protected file works while signed in);
    // link: the road to the add-ons; null: tesselbridge's live channel.
    CBrowserSyncCommands(CWindowContext& frame, ISignInControl* signIn, QString pairsFile,
                         std::unique_ptr<IBrowserBookmarkLink> link = {});
    ~CBrowserSyncCommands() override;

    BrowserSync::CBrowserSyncer& Syncer() const { return *m_syncer; }

    // "Sync with browser..." for a folder: the pair dialog, then the pair.
    void SyncFolder(CFolder* folder);
    // The Options page listing the pairs.
    QWidget* MakeOptionsPage(QWidget* parent);

private:
    bool CanSync() const;
    bool Backup(const BrowserSync::SPair& pair, const CBrowserMirror& mirror);

    CWindowContext& m_window;
    ISignInControl* m_signInControl;
    std::unique_ptr<IBrowserBookmarkLink> m_link;
    std::unique_ptr<BrowserSync::CBrowserSyncer> m_syncer;
    boost::signals2::scoped_connection m_signIn;
    QTimer m_save;
};
