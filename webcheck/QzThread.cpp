/*
 * Runs a CQzThread's body on a detached std::thread that owns the object once it has started; a
 * failure to create the thread clears the started flag, so Start can be called again.
 */
#include "webcheck/QzThread.h"

#include <thread>

CQzThread::CQzThread() : m_handle(std::make_shared<CQzThreadHandle>()) {}

CQzThread::~CQzThread() = default;

bool CQzThread::Start() {
    if (m_started.exchange(true))
        return false;
    m_stop.Reset();
    try {
        // From here on the thread owns the object: nothing below may touch a member.
        std::thread(&CQzThread::Entry, this, m_handle).detach();
    } catch (...) {
        m_started.store(false);
        throw;
    }
    return true;
}

void CQzThread::RequestStop() {
    m_stop.Set();
}

bool CQzThread::IsStopRequested() const {
    return m_stop.IsSet();
}

void CQzThread::Entry(CQzThread* self, std::shared_ptr<CQzThreadHandle> handle) {
    const int exitCode = self->Run();
    // Because the object is deleted before Finish, a wait on the handle ends only once the object
    // is gone.
    delete self;
    handle->Finish(exitCode);
}
