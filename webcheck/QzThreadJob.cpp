#include "webcheck/QzThreadJob.h"

CQzThreadJob::CQzThreadJob() = default;

CQzThreadJob::~CQzThreadJob() {
    StopAndWait();
}

void CQzThreadJob::StopAndWait() {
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

std::shared_ptr<CQzThreadHandle> CQzThreadJob::Start() {
    std::lock_guard lock(m_threadLock);
    if (m_handle && !m_handle->IsSet())
        return nullptr;
    if (m_thread.joinable())
        m_thread.join(); // the earlier body has returned; this only reaps its thread
    m_stop.store(false);
    m_exitCode.store(0);
    auto handle = std::make_shared<CQzThreadHandle>();
    // The new thread waits for m_threadLock before it runs, so it sees m_thread assigned.
    m_thread = std::thread(&CQzThreadJob::Entry, this, handle);
    m_handle = handle;
    return handle;
}

bool CQzThreadJob::IsRunning() const {
    std::lock_guard lock(m_threadLock);
    return m_handle && !m_handle->IsSet();
}

std::shared_ptr<CQzThreadHandle> CQzThreadJob::Handle() const {
    std::lock_guard lock(m_threadLock);
    return m_handle;
}

void CQzThreadJob::Entry(CQzThreadJob* self, std::shared_ptr<CQzThreadHandle> handle) {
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
