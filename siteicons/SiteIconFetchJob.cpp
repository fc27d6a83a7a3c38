/*
 * Picks one web page per host that still needs an icon, then fetches those pages' icons on up to
 * Workers threads and stores each in the shared cache. The calling thread is itself one of the
 * workers. The caller's cancel flag and the options' own check are merged into one test, which is
 * passed on to every HTTP request.
 */
#include "siteicons/SiteIconFetchJob.h"

#include "siteicons/SiteIconCache.h"

#include <QDateTime>
#include <QSet>
#include <QUrl>

#include <thread>
#include <vector>

namespace SiteIconFetchJob {

QStringList PagesToFetch(const QStringList& pages, CSiteIconCache& cache, qint64 notBefore,
                         int* skipped) {
    QStringList out;
    QSet<QString> hosts;
    int skip = 0;
    for (const QString& page : pages) {
        const QUrl url(page.trimmed());
        const QString scheme = url.scheme().toLower();
        const QString host = url.host().toLower();
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            host.isEmpty() || hosts.contains(host)) {
            ++skip;
            continue;
        }
        hosts.insert(host);
        const auto known = cache.Lookup(page);
        // Lookup also answers with the site's icon, so a page with no icon of its own still counts
        // as known through another page of its site.
        if (known && known->Stored >= notBefore) {
            ++skip;
            continue;
        }
        out.append(page);
    }
    if (skipped)
        *skipped = skip;
    return out;
}

SSiteIconFetchResult Run(const QStringList& pages, const IIconDecoder& decoder,
                         CSiteIconCache& cache, const SiteIconWeb::SFetchOptions& options,
                         const std::atomic<bool>* cancel,
                         const std::function<void(int, int)>& progress) {
    SSiteIconFetchResult result;
    const QStringList todo = PagesToFetch(
        pages, cache, QDateTime::currentSecsSinceEpoch() - FreshSeconds, &result.Skipped);
    result.Sites = int(todo.size());
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    SiteIconWeb::SFetchOptions fetchOptions = options;
    fetchOptions.isCancelled = [cancelled, outer = options.isCancelled] {
        return cancelled() || (outer && outer());
    };
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<int> stored{0};
    const auto work = [&] {
        for (;;) {
            // fetch_add gives each index to exactly one worker; the cancel test runs before each
            // fetch, so a cancelled job ends after the fetches already under way.
            const int at = next.fetch_add(1);
            if (at >= todo.size() || fetchOptions.isCancelled())
                return;
            if (const auto icon = SiteIconWeb::FetchForPage(todo[at], decoder, fetchOptions))
                if (cache.Put(todo[at], *icon, ESiteIconSource::Web))
                    ++stored;
            // Pages whose fetch found no icon count as done too, so progress reaches total either
            // way.
            const int finished = ++done;
            if (progress)
                progress(finished, int(todo.size()));
        }
    };
    std::vector<std::thread> threads;
    // Two pages give a count of 2: one extra thread plus the caller. With no pages, work never
    // runs and Sites stays 0.
    const int count = std::min<int>(Workers, int(todo.size()));
    for (int i = 1; i < count; ++i)
        threads.emplace_back(work);
    if (count > 0)
        work();
    for (std::thread& thread : threads)
        thread.join();
    result.Stored = stored;
    result.Cancelled = cancelled();
    return result;
}

} // namespace SiteIconFetchJob
