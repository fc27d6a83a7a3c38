#pragma once

#include "ui/base/Dialog.h"
#include "webcheck/UpdateCheck.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class QUrl;

// The "Check For Updates" window: the state or outcome of the check, "Close", "&Try again"
// and "Go to &website". A top-level window of its own (no parent), centred over the main
// window when it opens; "Close" destroys it.
class CUpdateCheckWindow final : public CDialog {
    Q_OBJECT
public:
    static constexpr int kEditId = 1323;
    static constexpr int kTryAgainId = 1322;
    static constexpr int kWebsiteId = 1321;

    explicit CUpdateCheckWindow(QWidget* centreOver);

    QPlainTextEdit* Text() const { return m_text; }
    QPushButton* TryAgainButton() const { return m_tryAgain; }
    QPushButton* WebsiteButton() const { return m_website; }

Q_SIGNALS:
    void TryAgainClicked();
    void WebsiteClicked();

private:
    QPlainTextEdit* m_text;
    QPushButton* m_tryAgain;
    QPushButton* m_website;
};

// The update check of the whole run: one object, made on first use and kept to the end. It
// holds the check (whose workers write the result) and makes its window again whenever the
// command finds it closed. Each check runs on a worker thread of its own and posts its end to
// this object's thread; the last to finish decides the text shown.
class CUpdateCheckDialog final : public QObject {
    Q_OBJECT
public:
    // mainWindow: the window to centre over; config: how to reach the server (tests).
    explicit CUpdateCheckDialog(QWidget* mainWindow, CUpdateCheckConfig config = {});
    ~CUpdateCheckDialog() override;

    // "Check for &updates": makes the window if needed, shows it, brings it forward, then
    // starts a check as "&Try again" does.
    void Command();
    // "&Try again": text 327, the button disabled, a new check.
    void TryAgain();

    CUpdateCheckWindow* Window() const { return m_window; }
    CUpdateCheckResult Result() const;
    // How "Go to &website" opens the product page (the desktop's default browser unless set).
    void SetWebsiteOpener(std::function<void(const QUrl&)> open) {
        m_openWebsite = std::move(open);
    }

Q_SIGNALS:
    // A check ended and its outcome was shown (or found no window).
    void CheckDone();

private:
    void OnDone();

    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<INotifier> m_notifier;
    std::unique_ptr<CUpdateCheck> m_check;
    QPointer<CUpdateCheckWindow> m_window;
    std::function<void(const QUrl&)> m_openWebsite;
};
