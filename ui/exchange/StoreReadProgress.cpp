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
    if (m_dialog) {
        if (read.Ok) {
            // What follows runs on the window's thread and cannot be cancelled half way.
            m_dialog->setCancelButton(nullptr);
            m_dialog->setLabelText(
                QCoreApplication::translate("CStoreReadProgress", "Adding the bookmarks of %1...")
                    .arg(path));
        } else {
            delete m_dialog.data();
        }
    }
    return read;
}

void CStoreReadProgress::Added(int count) {
    if (!m_dialog)
        return;
    const QString number = QLocale().toString(count);
    m_dialog->setLabelText(
        count == 1 ? QCoreApplication::translate("CStoreReadProgress", "1 bookmark added...")
                   : QCoreApplication::translate("CStoreReadProgress", "%1 bookmarks added...")
                         .arg(number));
    m_dialog->repaint();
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
