#pragma once

#include "exchange/BrowserStores.h"

#include <QElapsedTimer>
#include <QPointer>

#include <functional>

class QProgressDialog;
class QWidget;

// Reads a browser's bookmark store on a worker thread while the window waits: after a moment a
// progress dialog over the window says what is read, and its Cancel stops the reading (the
// import then adds nothing from that store). The window is painted and served meanwhile; its
// input goes to the dialog. Used as the StoreReader of BrowserStores::ImportFile, whose adding
// of what was read then shows its count in the same dialog.
class CStoreReadProgress {
public:
    static constexpr int kProgressDelayMs = 300;
    // How often the window is served while bookmarks are added.
    static constexpr int kServeEveryMs = 40;
    // What runs on the worker: BrowserStores::ReadStore unless a test gives another.
    using ReadFunction = std::function<SBrowserStoreRead(const QString&, BrowserStores::Kind,
                                                         BrowserStores::CancelFlag)>;

    explicit CStoreReadProgress(QWidget* parent, ReadFunction read = {});
    ~CStoreReadProgress();
    CStoreReadProgress(const CStoreReadProgress&) = delete;
    CStoreReadProgress& operator=(const CStoreReadProgress&) = delete;

    SBrowserStoreRead Read(const QString& path, BrowserStores::Kind kind);
    // The number of bookmarks added so far from the store last read. The adding runs on the
    // window's thread (the document belongs to it): from a moment after the reading ended the
    // dialog shows the count, and between counts the window is painted and its timers run,
    // while its input and the instance socket wait for the end (nothing may change the
    // document under the adding).
    void Added(int count);

    // The dialog while it is shown (for tests).
    QProgressDialog* Dialog() const;

private:
    void Show(const QString& path);
    void ShowAdding();

    QWidget* m_parent;
    ReadFunction m_read;
    QPointer<QProgressDialog> m_dialog;
    QString m_path;
    QElapsedTimer m_adding;
    QElapsedTimer m_served;
};
