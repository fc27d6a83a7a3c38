#include "webcheck/ThreadJob.h"

CThreadJob::CThreadJob() = default;

CThreadJob::~CThreadJob() {
    StopAndWait();
}

void CThreadJob::StopAndWait() {
    m_stop.store(true);
    std::thread thread;
    {
        std::lock_guard lock(m_threadLock);
        thread = std::move(m_thread);
    }
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id()) {
            // Called by the body itself: nothing to wait for.
            thread.detach();
        } else {
            thread.join();
        }
    }
}

std::shared_ptr<CThreadHandle> CThreadJob::Start() {
    std::lock_guard lock(m_threadLock);
    if (m_handle && !m_handle->IsSet())
        return nullptr;
    if (m_thread.joinable())
        m_thread.join(); // the earlier body has returned; this only reaps its thread
    m_stop.store(false);
    m_exitCode.store(0);
    auto handle = std::make_shared<CThreadHandle>();
    // The new thread waits for m_threadLock before it runs, so it sees m_thread assigned.
    m_thread = std::thread(&CThreadJob::Entry, this, handle);
    m_handle = handle;
    return handle;
}

bool CThreadJob::IsRunning() const {
    std::lock_guard lock(m_threadLock);
    return m_handle && !m_handle->IsSet();
}

std::shared_ptr<CThreadHandle> CThreadJob::Handle() const {
    std::lock_guard lock(m_threadLock);
    return m_handle;
}

void CThreadJob::Entry(CThreadJob* self, std::shared_ptr<CThreadHandle> handle) {
    { std::lock_guard lock(self->m_threadLock); }
    const int exitCode = self->Run();
    self->m_exitCode.store(exitCode);
    if (self->m_autoDelete.load()) {
        {
            std::lock_guard lock(self->m_threadLock);
            if (self->m_thread.joinable())
                self->m_thread.detach();
        }
        delete self;
    }
    handle->Finish(exitCode);
}
