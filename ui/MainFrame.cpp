/*
 * Main window that lists each page handed over by another instance and keeps the pairs in order
 * for ReceivedPairs. OpenFromOutside shows it, clears the minimized state and then raises and
 * activates it.
 */
#include "ui/MainFrame.h"

#include "common/StringTable.h"

#include <QListWidget>

CMainFrame::CMainFrame() : m_list(new QListWidget(this)) {
    setWindowTitle(StringTable::Text(StringTable::Untitled) + QStringLiteral(" - Tessel"));
    setCentralWidget(m_list);
    resize(900, 600);
}

void CMainFrame::RestoreIfMinimized() {
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
}

void CMainFrame::OpenFromOutside() {
    show();
    RestoreIfMinimized();
    BringToFront();
}

void CMainFrame::BringToFront() {
    show();
    raise();
    activateWindow();
}

void CMainFrame::AddUrls(const std::vector<UrlListText::Pair>& pairs) {
    for (const UrlListText::Pair& pair : pairs) {
        m_received.push_back(pair);
        // An item shows the URL alone when the title is empty; otherwise it shows the URL, two
        // spaces and the title.
        m_list->addItem(pair.title.isEmpty() ? pair.url
                                             : pair.url + QStringLiteral("  ") + pair.title);
    }
}
