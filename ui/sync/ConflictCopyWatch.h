#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <boost/signals2/connection.hpp>

#include <functional>

class CBookmarkDocument;
class QLabel;
class QPushButton;
class QStatusBar;
class QWidget;

// What a merge of a conflict copy would bring: the offer the dialog shows.
struct CConflictCopyOffer {
    QString Copy;               // the copy's path
    bool AlreadyMerged = false; // the file holds every change of the copy: put aside unasked
    QString Summary;            // "2 added, 1 changed, 0 deleted, 1 conflict"
    QStringList Lines;          // one per change the copy brings
    QString Error;              // why it cannot be merged (then nothing else is set)
};

// Watches the folder of the open bookmark file for the conflict copies a sync service leaves
// beside it (store/merge/SyncedFile.h names them). When one appears the status bar says so
// with a "Merge..." button, and the offer is made once: what a merge would add and change, and
// on Merge the copy is merged three-way into the document (saved at once) and moved aside
// (CBookmarkDocument::PutAsideCopy), never deleted. A copy declined is offered again only from the
// button. A merge of a change on disk into unsaved edits (CBookmarkDocument::Merged) is told in the
// status bar too.
class CConflictCopyWatch : public QObject {
    Q_OBJECT
public:
    // Decides on an offer: true to merge. The window shows CConflictCopyDialog.
    using AskFn = std::function<bool(const CConflictCopyOffer&)>;
    static constexpr int PollMs = 2000;

    CConflictCopyWatch(CBookmarkDocument& doc, QStatusBar* bar, QWidget* window, AskFn ask = {});
    ~CConflictCopyWatch() override;

    void SetAsk(AskFn ask) { m_ask = std::move(ask); }
    // Looks for copies now (the timer does so every PollMs); offers a new one.
    void Check();
    // The offer for a copy (a trial merge; the document is not changed).
    CConflictCopyOffer OfferFor(const QString& copy) const;
    // Asks about the copy and merges it when the answer is yes; whether it was merged.
    bool Offer(const QString& copy);
    // The copies found and not merged yet.
    const QStringList& Pending() const { return m_pending; }
    // The last thing said in the status bar.
    const QString& LastMessage() const { return m_message; }
    QPushButton* MergeButton() const { return m_button; }

private:
    void Say(const QString& text);
    void ShowPending();

    CBookmarkDocument& m_doc;
    QStatusBar* m_bar;
    QWidget* m_window;
    AskFn m_ask;
    QTimer m_timer;
    QLabel* m_label = nullptr;
    QPushButton* m_button = nullptr;
    QStringList m_pending;
    QSet<QString> m_offered;
    QString m_message;
    bool m_asking = false;
    boost::signals2::scoped_connection m_merged;
};
