#include "webcheck/BookmarkCheckJob.h"

CBookmarkCheckJob::CBookmarkCheckJob() = default;

CBookmarkCheckJob::~CBookmarkCheckJob() = default;

CRodoRuveItem* CBookmarkCheckJob::Bookmark() const {
    std::lock_guard lock(m_bookmarkLock);
    return m_bookmark;
}

void CBookmarkCheckJob::SetBookmark(CRodoRuveItem* bookmark) {
    std::lock_guard lock(m_bookmarkLock);
    m_bookmark = bookmark;
}
