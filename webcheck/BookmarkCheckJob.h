#pragma once

#include "webcheck/UrlCheckJob.h"

#include <atomic>
#include <mutex>

class CBookmark;

// What applying a failed check does to its bookmark.
namespace LinkCheckAction {
constexpr int None = 0;
constexpr int Delete = 1;    // move the bookmark to the Deleted Bookmarks folder
constexpr int ChangeUrl = 2; // set the bookmark's URL to the new URL
constexpr int Exclude = 3;   // exclude the bookmark from the dead link check
} // namespace LinkCheckAction

// A URL check for one bookmark. The job reads only its own copy of the URL; the bookmark
// itself (not owned) is read and changed by the owner on its own thread.
class CBookmarkCheckJob : public CUrlCheckJob {
public:
    static constexpr int kConsistencyThreshold = 100;

    CBookmarkCheckJob();
    ~CBookmarkCheckJob() override;

    // Guarded by the bookmark lock.
    CBookmark* Bookmark() const;
    void SetBookmark(CBookmark* bookmark);
    std::mutex& BookmarkLock() const { return m_bookmarkLock; }
    // The pointer, for a caller that holds BookmarkLock.
    CBookmark* BookmarkLocked() const { return m_bookmark; }

    // The owner's: the proposed action (LinkCheckAction) and the row's tick.
    int Action() const { return m_action.load(); }
    void SetAction(int action) { m_action.store(action); }
    bool Apply() const { return m_apply.load(); }
    void SetApply(bool apply) { m_apply.store(apply); }

    // A result counts as consistent once the bookmark's CheckScore reaches this.
    int ConsistencyThreshold() const { return m_consistencyThreshold; }

private:
    mutable std::mutex m_bookmarkLock; // guards m_bookmark
    CBookmark* m_bookmark = nullptr;
    std::atomic<int> m_action{LinkCheckAction::None};
    std::atomic<bool> m_apply{false};
    int m_consistencyThreshold = kConsistencyThreshold;
};
