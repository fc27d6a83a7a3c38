#include "webcheck/Thread.h"

#include <thread>

CThread::CThread() : m_handle(std::make_shared<CThreadHandle>()) {}

CThread::~CThread() = default;

bool CThread::Start() {
    if (m_started.exchange(true))
        return false;
    m_stop.Reset();
    try {
        // From here on the thread owns the object: nothing below may touch a member.
        std::thread(&CThread::Entry, this, m_handle).detach();
    } catch (...) {
        m_started.store(false);
        throw;
    }
    return true;
}

void CThread::RequestStop() {
    m_stop.Set();
}

bool CThread::IsStopRequested() const {
    return m_stop.IsSet();
}

void CThread::Entry(CThread* self, std::shared_ptr<CThreadHandle> handle) {
    const int exitCode = self->Run();
    delete self;
    handle->Finish(exitCode);
}
