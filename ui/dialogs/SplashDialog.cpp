/*
 * Shows a self-deleting splash window. The constructor loads the picture, fixes the window size,
 * centres the window and starts the close timer, and ShowSplash then shows it. The timer or a left
 * click closes it, and WA_DeleteOnClose deletes it on close.
 */
#include "ui/dialogs/SplashDialog.h"

#include "app/ProgramData.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

CSplashDialog::CSplashDialog(const QString& programFolder)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tessel"));
    // Only the program's own folder (or its installed data folder): a name relative to the
    // working directory would show whatever file of that name the directory happens to hold.
    if (!programFolder.isEmpty())
        m_picture.load(ProgramData::FindFile(programFolder, PictureFileName()), "BMP");
    // Without a picture, the window keeps a fixed white area of FallbackWidth by FallbackHeight.
    setFixedSize(HasPicture() ? m_picture.size() : QSize(FallbackWidth, FallbackHeight));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    CentreOnScreen();
    m_timer = startTimer(CloseAfterMs);
}

CSplashDialog::~CSplashDialog() = default;

CSplashDialog* CSplashDialog::ShowSplash(const QString& programFolder) {
    auto* splash = new CSplashDialog(programFolder);
    splash->show();
    return splash;
}

void CSplashDialog::CentreOnScreen() {
    // Before the window is shown it may have no screen yet, so the primary screen is used; with
    // neither, the window stays where it is.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(), size());
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
}

void CSplashDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (HasPicture())
        painter.drawImage(QPoint((width() - m_picture.width()) / 2, height() - m_picture.height()),
                          m_picture);
}

void CSplashDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        close();
    else
        QWidget::mousePressEvent(event);
}

void CSplashDialog::timerEvent(QTimerEvent* event) {
    // m_timer is 0 once the close timer has fired, so no later event is taken for it.
    if (event->timerId() != m_timer || m_timer == 0) {
        QWidget::timerEvent(event);
        return;
    }
    killTimer(m_timer);
    m_timer = 0;
    close();
}
