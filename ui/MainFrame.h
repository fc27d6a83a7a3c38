#pragma once

#include "app/ShellCommand.h"

#include <QMainWindow>

#include <vector>

class QListWidget;

// The main window. Until the panes exist it lists the pages that other instances handed over.
class CMainFrame final : public QMainWindow, public IAddUrlsTarget {
public:
    CMainFrame();

    // Shows the window, restores it if minimized and brings it to the foreground (32773).
    void OpenFromOutside();
    void RestoreIfMinimized();

    void BringToFront() override;
    void AddUrls(const std::vector<UrlListText::Pair>& pairs) override;

    const std::vector<UrlListText::Pair>& ReceivedPairs() const { return m_received; }

private:
    QListWidget* m_list;
    std::vector<UrlListText::Pair> m_received;
};
