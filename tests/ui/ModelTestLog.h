#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

// Collects what QAbstractItemModelTester (in its Warning mode) reports, so that a broken model
// contract fails the test that caused it.
class CModelTestLog {
public:
    CModelTestLog() {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&Handler);
    }
    ~CModelTestLog() { qInstallMessageHandler(m_previous); }
    CModelTestLog(const CModelTestLog&) = delete;
    CModelTestLog& operator=(const CModelTestLog&) = delete;
    QStringList Messages() const { return s_messages; }

private:
    static void Handler(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (context.category && QByteArray(context.category) == "qt.modeltest")
            s_messages.append(text);
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};
