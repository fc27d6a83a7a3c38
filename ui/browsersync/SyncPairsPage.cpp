/*
 * Shows the syncer's pairs in a six-column list, rebuilt from CBrowserSyncer::Pairs and StateOf at
 * construction, after each End Sync and every second while the page is visible. Each row keeps its
 * pair's Id in column 0 under Qt::UserRole; End Sync and the re-selection after a rebuild both go
 * by that Id, not by the row. The button is enabled only while a row is current.
 */
#include "ui/browsersync/SyncPairsPage.h"

#include "sync/BrowserSyncer.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace BrowserSync;

namespace {
// Gives the State column's text for each state; a value outside the listed cases falls through to
// an empty string.
QString StateText(PairState state) {
    switch (state) {
    case PairState::Waiting:
        return QStringLiteral("Waiting for the browser");
    case PairState::Reading:
        return QStringLiteral("Reading the browser folder");
    case PairState::Applying:
        return QStringLiteral("Syncing");
    case PairState::Live:
        return QStringLiteral("Live");
    case PairState::NotAvailable:
        return QStringLiteral("Not available (folder missing or signed out)");
    }
    return {};
}
} // namespace

CSyncPairsPage::CSyncPairsPage(CBrowserSyncer& syncer, QWidget* parent)
    : QWidget(parent), m_syncer(syncer) {
    setObjectName(QStringLiteral("BrowserSyncPage"));
    auto* intro = new QLabel(QStringLiteral("Folders kept the same as a folder of a browser's "
                                            "bookmarks. Start one with \u201CSync with "
                                            "browser...\u201D in a folder's menu."),
                             this);
    intro->setWordWrap(true);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("syncPairs"));
    m_list->setAccessibleName(QStringLiteral("Sync pairs"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Browser"),
                             QStringLiteral("Browser folder"), QStringLiteral("State"),
                             QStringLiteral("Last synced"), QStringLiteral("Conflicts")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_end = new QPushButton(QStringLiteral("&End Sync"), this);
    m_end->setAccessibleName(QStringLiteral("End sync"));
    // Ends the pair whose Id the current row carries and rebuilds at once, so the ended pair
    // disappears without waiting for the timer; with no current row nothing happens.
    connect(m_end, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem* item = m_list->currentItem()) {
            m_syncer.EndPair(item->data(0, Qt::UserRole).toString());
            Refresh();
        }
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this] { m_end->setEnabled(m_list->currentItem() != nullptr); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_end);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    // The timer ticks every 1000 ms for the page's whole life, but the rebuild runs only while the
    // page is shown.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (isVisible())
            Refresh();
    });
    m_timer.start(1000);
    // No row is current after the first fill, so End Sync starts disabled.
    Refresh();
}

void CSyncPairsPage::Refresh() {
    // clear() deletes every item, so the selected pair's Id is read first and matched against the
    // new rows; a pair that has ended since leaves no row current.
    const QString current =
        m_list->currentItem() ? m_list->currentItem()->data(0, Qt::UserRole).toString() : QString();
    m_list->clear();
    for (const SPair& pair : m_syncer.Pairs()) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, pair.TesselPath);
        // Only the profile's first eight characters are shown; a shorter profile is shown whole.
        item->setText(1, QStringLiteral("%1 (%2)").arg(pair.Browser, pair.Profile.left(8)));
        item->setText(2, pair.BrowserPath);
        item->setText(3, StateText(m_syncer.StateOf(pair.Id)));
        // An invalid time shows "Never"; otherwise the time is converted to local time and printed
        // in the locale's short format.
        item->setText(4,
                      pair.LastSynced.isValid()
                          ? QLocale().toString(pair.LastSynced.toLocalTime(), QLocale::ShortFormat)
                          : QStringLiteral("Never"));
        item->setText(5, QString::number(pair.Conflicts));
        item->setData(0, Qt::UserRole, pair.Id);
        if (pair.Id == current)
            m_list->setCurrentItem(item);
    }
    m_end->setEnabled(m_list->currentItem() != nullptr);
}
