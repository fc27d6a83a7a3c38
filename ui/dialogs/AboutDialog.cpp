/*
 * Builds the About window from a CAboutInfo. The top holds an icon, the name and version in a
 * larger bold font, a fixed summary and the licence text. Below it is one grid row per place: a
 * label, a read-only line with the path and its note, and an Open button when the place has a
 * folder. Each Open button calls OpenPlace with the place's label, which looks the place up again
 * in the stored info and hands its folder to the opener given at construction. The Close button
 * rejects the dialog.
 */
#include "ui/dialogs/AboutDialog.h"

#include "ui/base/UiIcons.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Builds a widget object name by dropping the spaces and adding "place" in front, so "User guide"
// gives "placeUserguide"; labels that differ only in spaces give the same name.
QString ObjectNameOf(const QString& label) {
    QString name = label;
    name.remove(u' ');
    return QStringLiteral("place") + name;
}

} // namespace

CAboutDialog::CAboutDialog(CAboutInfo info, Opener open, QWidget* parent)
    : QDialog(parent), m_info(std::move(info)), m_open(std::move(open)) {
    setObjectName(QStringLiteral("aboutDlg"));
    setWindowTitle(tr("About %1").arg(m_info.Name));

    auto* icon = new QLabel(this);
    icon->setPixmap(UiIcons::Icon(QStringLiteral("tessel")).pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("aboutTitle"));
    // Plain text keeps the name and version from being read as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setText(tr("%1 %2").arg(m_info.Name, m_info.Version));
    QFont big = title->font();
    // Scales the inherited point size by half again, so a 10 pt font becomes 15 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    auto* summary = new QLabel(tr("A bookmark manager for the desktop."), this);
    auto* licence = new QLabel(m_info.Licence, this);
    licence->setObjectName(QStringLiteral("aboutLicence"));
    licence->setTextFormat(Qt::PlainText);
    licence->setWordWrap(true);
    auto* heading = new QVBoxLayout;
    heading->addWidget(title);
    heading->addWidget(summary);
    heading->addWidget(licence);
    heading->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    // Stretch factor 1 gives the heading column all spare width beside the icon.
    top->addLayout(heading, 1);

    auto* places = new QGridLayout;
    // Only the path column grows; the labels and Open buttons keep their natural width.
    places->setColumnStretch(1, 1);
    int row = 0;
    for (const CAboutPlace& place : m_info.Places) {
        auto* label = new QLabel(place.Label + QStringLiteral(":"), this);
        places->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        QString shown = place.Path;
        // The note is added in brackets, or shown alone when the path is empty: path "/a" with
        // note "missing" shows "/a (missing)".
        if (!place.Note.isEmpty())
            shown = shown.isEmpty() ? place.Note : shown + QStringLiteral(" (") + place.Note + u')';
        // A read-only line: the whole path can be selected and copied, however long.
        auto* path = new QLineEdit(shown, this);
        path->setObjectName(ObjectNameOf(place.Label));
        path->setReadOnly(true);
        path->setAccessibleName(place.Label);
        // Moves the cursor to the start so a long path shows its beginning rather than its end.
        path->setCursorPosition(0);
        path->setMinimumWidth(480);
        path->setToolTip(shown);
        label->setBuddy(path);
        places->addWidget(path, row, 1);
        if (!place.Folder.isEmpty()) {
            auto* openButton = new QPushButton(tr("Open"), this);
            openButton->setObjectName(ObjectNameOf(place.Label) + QStringLiteral("Open"));
            openButton->setAccessibleName(tr("Open the folder of %1").arg(place.Label));
            openButton->setToolTip(place.Folder);
            // Keeps Enter from pressing an Open button instead of the dialog's own button.
            openButton->setAutoDefault(false);
            // Copies the label so the lambda does not refer to the loop variable after the loop
            // ends.
            const QString label = place.Label;
            connect(openButton, &QPushButton::clicked, this, [this, label] { OpenPlace(label); });
            places->addWidget(openButton, row, 2);
        }
        ++row;
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(places);
    layout->addStretch(1);
    layout->addWidget(buttons);
    // Focus starts on Close rather than on the first path line.
    if (QPushButton* close = buttons->button(QDialogButtonBox::Close))
        close->setFocus();
}

// Answers false when no place has the label, the place has no folder or no opener was given;
// otherwise answers whatever the opener returns for the folder as a local file URL.
bool CAboutDialog::OpenPlace(const QString& label) {
    const CAboutPlace* place = m_info.Place(label);
    if (!place || place->Folder.isEmpty() || !m_open)
        return false;
    return m_open(QUrl::fromLocalFile(place->Folder));
}
