/*
 * Both accessors take the bookmark lock, so reading and replacing the pointer never interleave
 * across threads.
 */
#include "webcheck/BookmarkCheckJob.h"

CBookmarkCheckJob::CBookmarkCheckJob() = default;

CBookmarkCheckJob::~CBookmarkCheckJob() = default;

CBookmark* CBookmarkCheckJob::Bookmark() const {
    std::lock_guard lock(m_bookmarkLock);
    return m_bookmark;
}

void CBookmarkCheckJob::SetBookmark(CBookmark* bookmark) {
    std::lock_guard lock(m_bookmarkLock);
    m_bookmark = bookmark;
}
