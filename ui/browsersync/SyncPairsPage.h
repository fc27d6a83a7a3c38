#pragma once

#include <QTimer>
#include <QWidget>

class QPushButton;
class QTreeWidget;
namespace BrowserSync {
class CBrowserSyncer;
}

// The "Browser Sync" page of Options: every pair with its Tessel folder, browser, browser
// folder, state ("Live", "Waiting for the browser", ...), last synchronization and conflicts;
// "End Sync" ends the selected pair at once (both folders stay as they are).
class CSyncPairsPage final : public QWidget {
    Q_OBJECT
public:
    CSyncPairsPage(BrowserSync::CBrowserSyncer& syncer, QWidget* parent);

    // Fills the list again (also every second while shown).
    void Refresh();

private:
    BrowserSync::CBrowserSyncer& m_syncer;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_end = nullptr;
    QTimer m_timer;
};
