/*
 * The update check's window and the controller that keeps it. CUpdateCheckWindow builds a modeless
 * dialog with a read-only text and three buttons, and passes the "Try again" and "Go to website"
 * clicks on as signals. CUpdateCheckDialog makes that window on demand and tracks it through a
 * QPointer, so a closed and deleted window reads as null and the next Command builds a new one.
 * Each start shows the checking text and disables "Try again". The completion arrives on this
 * object's thread, shows the outcome text, enables the button again and emits CheckDone.
 */
#include "ui/webcheck/UpdateCheckDialog.h"

#include "common/Notifier.h"
#include "common/StringTable.h"
#include "ui/base/UiIcons.h"
#include "webcheck/MakerHosts.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The texts use "\r\n" line breaks; the edit shows them as lines.
QString EditText(int id) {
    return StringTable::Text(id).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

CUpdateCheckWindow::CUpdateCheckWindow(QWidget* centreOver) : CDialog(0, nullptr) {
    setObjectName(QStringLiteral("UpdateCheckDlg"));
    setWindowTitle(QStringLiteral("Check For Updates"));
    // Closing, including "Close" through accept, deletes the window; the controller's QPointer
    // then turns null.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(UiIcons::Icon(QStringLiteral("tessel")).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("updateText"));
    m_text->setAccessibleName(QStringLiteral("Update check result"));
    m_text->setReadOnly(true);
    top->addWidget(m_text, 1);
    layout->addLayout(top);
    auto* buttons = new QHBoxLayout;
    m_website = new QPushButton(QStringLiteral("Go to &website"), this);
    m_website->setObjectName(QStringLiteral("website"));
    m_tryAgain = new QPushButton(QStringLiteral("&Try again"), this);
    m_tryAgain->setObjectName(QStringLiteral("tryAgain"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    buttons->addWidget(m_website);
    buttons->addStretch(1);
    buttons->addWidget(m_tryAgain);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_tryAgain, &QPushButton::clicked, this, &CUpdateCheckWindow::TryAgainClicked);
    connect(m_website, &QPushButton::clicked, this, &CUpdateCheckWindow::WebsiteClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    SetModeless(true);
    resize(520, 150);
    // m_mainWindow is a QPointer, so a main window already destroyed gives null here and the
    // window keeps its default place.
    if (centreOver) {
        // Taken after the resize, so the rectangle centred is the 520 by 150 one.
        QRect frame = geometry();
        frame.moveCenter(centreOver->frameGeometry().center());
        move(frame.topLeft());
    }
}

CUpdateCheckDialog::CUpdateCheckDialog(QWidget* mainWindow, CUpdateCheckConfig config)
    : m_mainWindow(mainWindow), m_notifier(std::make_unique<CQtNotifier>(this)),
      m_check(std::make_unique<CUpdateCheck>(*m_notifier, std::move(config))) {
    setObjectName(QStringLiteral("updateCheck"));
    // The default opener, used until SetWebsiteOpener replaces it; an empty replacement makes "Go
    // to website" do nothing.
    m_openWebsite = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

CUpdateCheckDialog::~CUpdateCheckDialog() {
    // Deletes a window that is still open, since the window has no parent to delete it; a null
    // pointer makes this a no-op.
    delete m_window.data();
    // Waits for checks still running; their completions are dropped with this object.
    m_check.reset();
}

CUpdateCheckResult CUpdateCheckDialog::Result() const {
    return m_check->Result();
}

void CUpdateCheckDialog::Command() {
    // Null both on first use and after the window was closed, and each new window needs its
    // signals connected again.
    if (!m_window) {
        m_window = new CUpdateCheckWindow(m_mainWindow);
        connect(m_window, &CUpdateCheckWindow::TryAgainClicked, this,
                &CUpdateCheckDialog::TryAgain);
        connect(m_window, &CUpdateCheckWindow::WebsiteClicked, this, [this] {
            if (m_openWebsite)
                m_openWebsite(QUrl(CurrentMakerHosts().productPage));
        });
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    TryAgain();
}

void CUpdateCheckDialog::TryAgain() {
    if (m_window) {
        m_window->Text()->setPlainText(EditText(UpdateCheckText::Checking));
        m_window->TryAgainButton()->setEnabled(false);
    }
    // The completion runs on this object's thread; with this object gone it is dropped.
    QPointer<CUpdateCheckDialog> self(this);
    m_check->Start([self] {
        if (self)
            self->OnDone();
    });
}

void CUpdateCheckDialog::OnDone() {
    const CUpdateCheckResult result = m_check->Result();
    const int text = UpdateCheck::OutcomeTextId(result);
    if (m_window) {
        m_window->Text()->setPlainText(EditText(text));
        m_window->TryAgainButton()->setEnabled(true);
        // The window comes forward by itself only when the check found an update; other outcomes
        // just replace the text.
        if (result.valid && result.updateAvailable) {
            m_window->show();
            m_window->raise();
            m_window->activateWindow();
        }
    }
    // Emitted even when no window is open, so waiters learn of every finished check.
    Q_EMIT CheckDone();
}
