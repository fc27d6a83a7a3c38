#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The splash window shown at start-up: a borderless window over the desktop with the picture
// of the file "tss.dat" (a BMP) from the program's own folder or its installed data folder
// (app/ProgramData.h), white around it. It closes itself
// after CloseAfterMs or on a left click and deletes itself when closed, so an owner keeps it in
// a QPointer, which then becomes null.
class CSplashDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int CloseAfterMs = 5000;
    static constexpr int FallbackWidth = 400;
    static constexpr int FallbackHeight = 200;
    static QString PictureFileName() { return QStringLiteral("tss.dat"); }

    // Loads the picture found for programFolder; the window is not shown yet.
    explicit CSplashDialog(const QString& programFolder);
    ~CSplashDialog() override;

    // A new splash window, shown and centred on the screen.
    static CSplashDialog* ShowSplash(const QString& programFolder);

    bool HasPicture() const { return !m_picture.isNull(); }
    const QImage& Picture() const { return m_picture; }
    // The timer that closes the window; 0 once it has been stopped.
    int CloseTimerId() const { return m_timer; }
    // Moves the window to the middle of the screen it is on (the primary screen at first).
    void CentreOnScreen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QImage m_picture;
    int m_timer = 0;
};
