/*
 * Polls every PollMs for conflict copies of the open file and drives their offers. Check refreshes
 * m_pending and the status bar's label and button, then offers the first copy not yet in m_offered
 * while no modal widget is open. Offer runs the trial merge of OfferFor, puts an already merged
 * copy aside unasked, and reports errors through Say. Otherwise it asks through m_ask and, on yes,
 * merges into the document and moves the copy aside. m_asking keeps Check from acting while an
 * answer is awaited.
 */
#include "ui/sync/ConflictCopyWatch.h"

#include "store/BookmarkDocument.h"
#include "store/merge/MergeBases.h"
#include "store/merge/SyncedFile.h"
#include "ui/sync/ConflictCopyDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

CConflictCopyWatch::CConflictCopyWatch(CBookmarkDocument& doc, QStatusBar* bar, QWidget* window,
                                       AskFn ask)
    : QObject(window), m_doc(doc), m_bar(bar), m_window(window), m_ask(std::move(ask)) {
    // The default ask runs the dialog modally. Its exec spins an event loop in which the timer
    // keeps firing, which is why Check tests m_asking.
    if (!m_ask)
        m_ask = [this](const CConflictCopyOffer& offer) {
            CConflictCopyDialog dlg(offer, m_window);
            return dlg.exec() == QDialog::Accepted;
        };
    // Without a status bar there is no label or button: ShowPending does nothing and Say only
    // keeps the text. The button offers the first pending copy even if it was declined before.
    if (m_bar) {
        m_label = new QLabel(m_bar);
        m_button = new QPushButton(tr("Merge..."), m_bar);
        m_button->setAccessibleName(tr("Merge the conflict copy"));
        m_bar->addPermanentWidget(m_label);
        m_bar->addPermanentWidget(m_button);
        m_label->hide();
        m_button->hide();
        connect(m_button, &QPushButton::clicked, this, [this] {
            if (!m_pending.isEmpty())
                Offer(m_pending.first());
        });
    }
    // The scoped connection is dropped with this object, so the document never calls into a
    // destroyed watch.
    m_merged = m_doc.Merged.connect([this](const QString& summary, const QStringList&) {
        Say(tr("Merged with the version changed elsewhere: %1").arg(summary));
    });
    m_timer.setInterval(PollMs);
    connect(&m_timer, &QTimer::timeout, this, &CConflictCopyWatch::Check);
    m_timer.start();
}

CConflictCopyWatch::~CConflictCopyWatch() = default;

void CConflictCopyWatch::Say(const QString& text) {
    m_message = text;
    // The message stays for 15000 ms, i.e. 15 seconds.
    if (m_bar)
        m_bar->showMessage(text, 15000);
}

void CConflictCopyWatch::ShowPending() {
    if (!m_label)
        return;
    if (m_pending.isEmpty()) {
        m_label->hide();
        m_button->hide();
        return;
    }
    m_label->setText(m_pending.size() == 1
                         ? tr("A sync service left a conflict copy: %1")
                               .arg(QFileInfo(m_pending.first()).fileName())
                         : tr("A sync service left %1 conflict copies").arg(m_pending.size()));
    m_label->show();
    m_button->show();
}

void CConflictCopyWatch::Check() {
    if (m_asking)
        return;
    const QString path = m_doc.PathName();
    // A document without a path has no copies. The list is rebuilt each poll, so a copy removed
    // from disk leaves it.
    m_pending = path.isEmpty() ? QStringList() : SyncedFile::ConflictCopies(path);
    ShowPending();
    // A new copy is offered once, when no other window is asking something.
    for (const QString& copy : m_pending) {
        // A copy is marked offered before asking, so a declined copy is not offered again by the
        // timer. While a modal widget is open every copy is skipped until a later poll, and at
        // most one offer is made per poll.
        if (m_offered.contains(copy) || QApplication::activeModalWidget())
            continue;
        m_offered.insert(copy);
        Offer(copy);
        break;
    }
}

CConflictCopyOffer CConflictCopyWatch::OfferFor(const QString& copy) const {
    CConflictCopyOffer offer;
    offer.Copy = copy;
    const CMergeBases* bases = m_doc.Services().MergeBases;
    // Without a kept base of this file no three-way merge can be tried, and only Error is set.
    if (!bases || !bases->Has(m_doc.PathName())) {
        offer.Error = tr("no version of the file was kept on this machine to merge from");
        return offer;
    }
    // A trial merge: the lambda maps a version number to the kept file of that version.
    const SyncedFile::CFileMerge merge = SyncedFile::MergeFile(
        m_doc, bases->PathFor(m_doc.PathName()), copy, true,
        [bases, file = m_doc.PathName()](quint64 v) { return bases->VersionPath(file, v); });
    if (!merge.Ok) {
        offer.Error = merge.Error;
        offer.AlreadyMerged = merge.AlreadyMerged;
        return offer;
    }
    offer.Summary = SyncedFile::Summary(merge.Result, Merge::Side::Theirs);
    offer.Lines = SyncedFile::Describe(merge.Result, Merge::Side::Theirs);
    return offer;
}

bool CConflictCopyWatch::Offer(const QString& copy) {
    const CConflictCopyOffer offer = OfferFor(copy);
    const QString name = QFileInfo(copy).fileName();
    // Nothing is merged now, so the result is false even when the move succeeds.
    if (offer.AlreadyMerged) {
        // Never offered or applied again: merging it over the file would undo what was done.
        QString movedTo;
        QString error;
        if (!m_doc.PutAsideCopy(copy, movedTo, error)) {
            Say(tr("The conflict copy %1 was merged before, but %2").arg(name, error));
            return false;
        }
        m_pending.removeAll(copy);
        ShowPending();
        Say(tr("The conflict copy %1 was merged before; it was moved to %2")
                .arg(name, QDir::toNativeSeparators(QFileInfo(movedTo).path())));
        return false;
    }
    if (!offer.Error.isEmpty()) {
        Say(tr("Cannot merge the conflict copy %1: %2").arg(name, offer.Error));
        return false;
    }
    // Set around the ask so polls during the dialog's event loop do nothing.
    m_asking = true;
    const bool yes = m_ask(offer);
    m_asking = false;
    if (!yes)
        return false;
    QString error;
    if (!m_doc.MergeVersion(copy, error)) {
        Say(tr("Cannot merge the conflict copy %1: %2").arg(name, error));
        return false;
    }
    QString movedTo;
    // The merge already changed the document, so the result is true even if the move fails. The
    // copy then stays in m_pending and the status bar keeps showing it.
    if (!m_doc.PutAsideCopy(copy, movedTo, error)) {
        Say(tr("Merged the conflict copy %1 (%2), but %3").arg(name, offer.Summary, error));
        return true;
    }
    m_pending.removeAll(copy);
    ShowPending();
    Say(tr("Merged the conflict copy %1 (%2); it was moved to %3")
            .arg(name, offer.Summary, QDir::toNativeSeparators(QFileInfo(movedTo).path())));
    return true;
}
