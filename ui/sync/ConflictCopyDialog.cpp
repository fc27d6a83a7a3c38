/*
 * Builds the "Merge Conflict Copy" dialog from an offer. A wrapped label shows the copy's native
 * path and the summary, and a list shows each change line shortened by Shown. Merge is the default
 * button and accepts; Not Now rejects. The caller reads the answer from exec.
 */
#include "ui/sync/ConflictCopyDialog.h"

#include "ui/sync/ConflictCopyWatch.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A line of the copy's changes as the list shows it: names in a copy are outside text of any
// length, and laying out a name of megabytes freezes the window.
QString Shown(const QString& line) {
    // With MaxLineLength 400, a line of 1000 characters keeps its first 400 plus an ellipsis. If
    // the 400th is the first half of a surrogate pair, only 399 are kept, so no pair is split.
    if (line.size() <= CConflictCopyDialog::MaxLineLength)
        return line;
    qsizetype end = CConflictCopyDialog::MaxLineLength;
    if (line.at(end - 1).isHighSurrogate())
        --end;
    return line.left(end) + QChar(0x2026);
}

} // namespace

CConflictCopyDialog::CConflictCopyDialog(const CConflictCopyOffer& offer, QWidget* parent)
    : QDialog(parent), m_changes(new QListWidget(this)) {
    setWindowTitle(tr("Merge Conflict Copy"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        tr("A sync service left another version of the bookmark file beside it:\n%1\n\n"
           "Merging keeps the changes of both versions (%2). The copy is then moved out of the "
           "synced folder, not deleted.")
            .arg(QDir::toNativeSeparators(offer.Copy), offer.Summary),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // Uniform item sizes let the list skip measuring each of what may be many lines.
    m_changes->setUniformItemSizes(true);
    for (const QString& line : offer.Lines)
        m_changes->addItem(Shown(line));
    m_changes->setAccessibleName(tr("Changes the copy brings"));
    layout->addWidget(m_changes);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* merge = buttons->addButton(tr("&Merge"), QDialogButtonBox::AcceptRole);
    merge->setAccessibleName(tr("Merge"));
    merge->setDefault(true);
    QPushButton* later = buttons->addButton(tr("&Not Now"), QDialogButtonBox::RejectRole);
    later->setAccessibleName(tr("Not now"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 380);
}
