#pragma once

#include "exchange/BrowserStores.h"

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
    // What runs on the worker: BrowserStores::ReadStore unless a test gives another.
    using ReadFunction = std::function<SBrowserStoreRead(const QString&, BrowserStores::Kind,
                                                         BrowserStores::CancelFlag)>;

    explicit CStoreReadProgress(QWidget* parent, ReadFunction read = {});
    ~CStoreReadProgress();
    CStoreReadProgress(const CStoreReadProgress&) = delete;
    CStoreReadProgress& operator=(const CStoreReadProgress&) = delete;

    SBrowserStoreRead Read(const QString& path, BrowserStores::Kind kind);
    // The number of bookmarks added so far from the store last read.
    void Added(int count);

    // The dialog while it is shown (for tests).
    QProgressDialog* Dialog() const;

private:
    void Show(const QString& path);

    QWidget* m_parent;
    ReadFunction m_read;
    QPointer<QProgressDialog> m_dialog;
};
