#pragma once

#include "siteicons/SiteIconWeb.h"

#include <QStringList>

#include <atomic>
#include <functional>

class CSiteIconCache;

// "Get site icons" for a set of pages: each site is contacted once (its first page that has no
// icon of its own yet; the other pages of the site show that icon through the cache's host
// fallback), a few sites at a time, each fetch within SiteIconWeb's limits.
struct SSiteIconFetchResult {
    int Sites = 0;   // sites contacted
    int Stored = 0;  // icons stored
    int Skipped = 0; // pages whose site had an icon already, or that are no web pages
    bool Cancelled = false;
};

namespace SiteIconFetchJob {

// Icons younger than this are not fetched again.
inline constexpr qint64 FreshSeconds = 30 * 24 * 3600;
inline constexpr int Workers = 4;

// The pages to contact: one web page per host whose host has no icon stored since `notBefore`
// (seconds), in the order given.
QStringList PagesToFetch(const QStringList& pages, CSiteIconCache& cache, qint64 notBefore,
                         int* skipped = nullptr);

// Fetches and stores the icons; progress(done, total) is called from the workers (any thread).
SSiteIconFetchResult Run(const QStringList& pages, const IIconDecoder& decoder,
                         CSiteIconCache& cache, const SiteIconWeb::SFetchOptions& options,
                         const std::atomic<bool>* cancel,
                         const std::function<void(int done, int total)>& progress = {});

} // namespace SiteIconFetchJob
