/*
 * Shows figures from CBookmarkDocument::Statistics in a grid, with one label and figure row for
 * each Line value. Refresh recomputes them with the key that ISignInControl reports as signed in,
 * hides each row whose value is empty, and switches the note and the sign-in and sign-out buttons
 * to match. Every button handler runs its hook and then calls Refresh, so the figures follow any
 * change in sign-in state or duplicates.
 */
#include "ui/dialogs/StatisticsDialog.h"

#include "store/BookmarkDocument.h"
#include "ui/seams/SignInControl.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// A Line value serves directly as the index into m_labels and m_figures and as the grid row.
int Index(CStatisticsDialog::Line line) {
    return static_cast<int>(line);
}

} // namespace

QString CStatisticsDialog::LabelText(Line line) {
    switch (line) {
    case Line::Folders:
        return QStringLiteral("All folders:");
    case Line::Bookmarks:
        return QStringLiteral("All bookmarks:");
    case Line::DistinctUrls:
        return QStringLiteral("Bookmarks excluding duplicate URLs:");
    case Line::Duplicates:
        return QStringLiteral("Duplicate bookmarks:");
    case Line::WithUserNames:
        return QStringLiteral("Bookmarks with user names:");
    case Line::WithPasswords:
        return QStringLiteral("Bookmarks with passwords:");
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

CStatisticsDialog::CStatisticsDialog(const CBookmarkDocument& doc, ISignInControl* signIn,
                                     std::function<void(QWidget*)> showDuplicates, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_control(signIn), m_showDuplicates(std::move(showDuplicates)) {
    setWindowTitle(QStringLiteral("Statistics"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < LineCount; ++i) {
        m_labels[i] = new QLabel(LabelText(static_cast<Line>(i)), this);
        m_figures[i] = new QLabel(this);
        m_figures[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_figures[i]->setTextFormat(Qt::PlainText);
        // Sized for a seven-digit figure with group separators, so the figure column does not
        // narrow as values change.
        m_figures[i]->setMinimumWidth(
            m_figures[i]->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000")));
        m_figures[i]->setObjectName(QStringLiteral("figure%1").arg(i));
        grid->addWidget(m_labels[i], i, 0);
        grid->addWidget(m_figures[i], i, 1);
    }
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setObjectName(QStringLiteral("signInNote"));
    QFont italic = m_note->font();
    italic.setItalic(true);
    m_note->setFont(italic);
    // The note takes the place of the two hidden lines.
    grid->addWidget(m_note, LineCount, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_signIn = buttons->addButton(QStringLiteral("&Sign in..."), QDialogButtonBox::ActionRole);
    m_signOut = buttons->addButton(QStringLiteral("&Sign out"), QDialogButtonBox::ActionRole);
    m_duplicates = buttons->addButton(QStringLiteral("&Duplicates"), QDialogButtonBox::ActionRole);
    // None of the action buttons becomes the default when focused, so Enter keeps going to Close.
    for (QPushButton* b : {m_signIn, m_signOut, m_duplicates})
        b->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    // Sign in is usable only with a sign-in control, and Duplicates only when a callback was
    // given.
    m_signIn->setEnabled(m_control != nullptr);
    m_duplicates->setEnabled(static_cast<bool>(m_showDuplicates));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_signIn, &QPushButton::clicked, this, &CStatisticsDialog::OnSignIn);
    connect(m_signOut, &QPushButton::clicked, this, &CStatisticsDialog::OnSignOut);
    connect(m_duplicates, &QPushButton::clicked, this, &CStatisticsDialog::OnDuplicates);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addWidget(rule);
    layout->addWidget(buttons);
    // The dialog resizes to its content each time Refresh hides or shows rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Refresh();
}

void CStatisticsDialog::Refresh() {
    // Without a control, or when the control reports no signed-in key, Statistics is called with a
    // null key and the dialog counts as signed out.
    const CBlowfish* key = m_control ? m_control->SignedInKey() : nullptr;
    const CDocumentStatistics s = m_doc.Statistics(key);
    const bool signedIn = key != nullptr;
    // The default locale groups digits; for example, 1234567 shows as 1,234,567 in an English
    // locale.
    const QLocale locale;
    auto show = [&](Line line, std::optional<qlonglong> value) {
        const bool shown = value.has_value();
        m_labels[Index(line)]->setVisible(shown);
        m_figures[Index(line)]->setVisible(shown);
        // A hidden row's figure text is cleared, so FigureText returns an empty string for it.
        m_figures[Index(line)]->setText(shown ? locale.toString(*value) : QString());
    };
    show(Line::Folders, s.Folders);
    show(Line::Bookmarks, s.Bookmarks);
    show(Line::DistinctUrls, s.DistinctUrls);
    show(Line::Duplicates, s.Duplicates);
    show(Line::WithUserNames, s.WithUserNames);
    show(Line::WithPasswords, s.WithPasswords);
    // Without a master password there is nothing to sign in to: the note says so and the
    // button sets one (signing in leads through choosing it).
    const bool hasMaster = !m_control || m_control->HasMasterPassword();
    m_note->setText(hasMaster ? QStringLiteral("Sign in to view this information")
                              : QStringLiteral("No master password is set. Set one to protect "
                                               "stored passwords and to view this information."));
    m_signIn->setText(hasMaster ? QStringLiteral("&Sign in...")
                                : QStringLiteral("&Set master password..."));
    m_note->setVisible(!signedIn);
    m_signIn->setVisible(!signedIn);
    m_signOut->setVisible(signedIn);
}

QString CStatisticsDialog::FigureText(Line line) const {
    return m_figures[Index(line)]->text();
}

bool CStatisticsDialog::IsLineShown(Line line) const {
    // isHidden is used rather than isVisible because it reflects the row's own state even while
    // the dialog itself is not shown.
    return !m_labels[Index(line)]->isHidden() && !m_figures[Index(line)]->isHidden();
}

void CStatisticsDialog::OnSignIn() {
    if (m_control)
        m_control->SignIn(this);
    Refresh();
}

void CStatisticsDialog::OnSignOut() {
    if (m_control)
        m_control->SignOut();
    Refresh();
}

void CStatisticsDialog::OnDuplicates() {
    if (m_showDuplicates)
        m_showDuplicates(this);
    Refresh();
}
