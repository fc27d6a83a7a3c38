#include "ui/exchange/StoreReadProgress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLocale>
#include <QProgressDialog>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

CStoreReadProgress::CStoreReadProgress(QWidget* parent, ReadFunction read)
    : m_parent(parent), m_read(read ? std::move(read) : ReadFunction(&BrowserStores::ReadStore)) {}

CStoreReadProgress::~CStoreReadProgress() {
    delete m_dialog.data();
}

SBrowserStoreRead CStoreReadProgress::Read(const QString& path, BrowserStores::Kind kind) {
    // Shared with the worker, which may outlive this call when the reading is cancelled.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto promise = std::make_shared<QPromise<SBrowserStoreRead>>();
    QFutureWatcher<SBrowserStoreRead> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, cancel, path, kind, read = m_read] {
        promise->addResult(read(path, kind, cancel.get()));
        promise->finish();
    });

    bool cancelled = false;
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, [&] {
        Show(path);
        QObject::connect(m_dialog, &QProgressDialog::canceled, &loop, [&] {
            cancelled = true;
            cancel->store(true);
            loop.quit();
        });
    });
    delay.start(kProgressDelayMs);
    loop.exec();
    delay.stop();
    if (m_dialog)
        m_dialog->disconnect(&loop);

    if (cancelled || !watcher.future().isResultReadyAt(0)) {
        delete m_dialog.data();
        SBrowserStoreRead read;
        read.Cancelled = true;
        read.Error = QStringLiteral("the reading was cancelled");
        return read;
    }
    SBrowserStoreRead read = watcher.future().takeResult();
    m_path = path;
    m_served.invalidate();
    if (read.Ok) {
        m_adding.start();
        if (m_dialog)
            ShowAdding();
    } else {
        m_adding.invalidate();
        delete m_dialog.data();
    }
    return read;
}

void CStoreReadProgress::ShowAdding() {
    // What follows runs on the window's thread and cannot be cancelled half way.
    if (!m_dialog)
        Show(m_path);
    m_dialog->setCancelButton(nullptr);
    m_dialog->setLabelText(
        QCoreApplication::translate("CStoreReadProgress", "Adding the bookmarks of %1...")
            .arg(m_path));
}

void CStoreReadProgress::Added(int count) {
    if (!m_dialog) {
        // A store read quickly may still take a while to add.
        if (!m_adding.isValid() || m_adding.elapsed() < kProgressDelayMs)
            return;
        ShowAdding();
    }
    const QString number = QLocale().toString(count);
    m_dialog->setLabelText(
        count == 1 ? QCoreApplication::translate("CStoreReadProgress", "1 bookmark added...")
                   : QCoreApplication::translate("CStoreReadProgress", "%1 bookmarks added...")
                         .arg(number));
    if (m_served.isValid() && m_served.elapsed() < kServeEveryMs)
        return;
    // Painting and timers only: the user's input goes nowhere meanwhile (the dialog is modal
    // and has no button), and a request on the instance socket waits, so the document is
    // changed by nothing but the adding. Nothing is removed while adding, so the panes'
    // rows stay valid to paint.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
    m_served.start();
}

void CStoreReadProgress::Show(const QString& path) {
    if (m_dialog)
        return;
    auto* dialog = new QProgressDialog(m_parent);
    dialog->setObjectName(QStringLiteral("storeReadProgress"));
    dialog->setWindowTitle(QCoreApplication::translate("CStoreReadProgress", "Tessel - Importing"));
    dialog->setLabelText(
        QCoreApplication::translate("CStoreReadProgress", "Reading %1...").arg(path));
    dialog->setCancelButtonText(QCoreApplication::translate("CStoreReadProgress", "Cancel"));
    dialog->setRange(0, 0);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAccessibleName(dialog->windowTitle());
    m_dialog = dialog;
    dialog->show();
}

QProgressDialog* CStoreReadProgress::Dialog() const {
    return m_dialog.data();
}
