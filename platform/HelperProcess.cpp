/*
 * Closes the helper's input, waits up to five seconds, then kills it and waits two more.
 */
#include "platform/HelperProcess.h"

#include <QProcess>

void EndHelperProcess(QProcess& helper) {
    if (helper.state() == QProcess::NotRunning)
        return;
    helper.closeWriteChannel();
    if (!helper.waitForFinished(5000)) {
        helper.kill();
        helper.waitForFinished(2000);
    }
}
