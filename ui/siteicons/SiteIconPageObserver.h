#pragma once

#include "siteicons/SiteIconWeb.h"
#include "webcheck/UrlCheckJob.h"
#include "webcheck/WebPageFetcher.h"

#include <functional>
#include <memory>

class CSiteIcons;
class CSiteIconCache;

// The site icons of the pages the window fetches anyway ("Retrieve from website", the add
// dialogs' page fetch, the text file import's titles): the page's head names its icons, the
// first that decodes (else "/favicon.ico") is stored in the cache on the fetching thread, and
// the lists are told on the window's thread. Only while allowed() says so ("Get site icons from
// the web" in Options).
namespace SiteIconPageObserver {

CWebPageFetcher::PageObserver Make(std::shared_ptr<CSiteIconCache> cache, CSiteIcons* icons,
                                   std::function<bool()> allowed,
                                   SiteIconWeb::SFetchOptions options = {});

// The same for the dead link check, which reads no page: a link that answered is asked for its
// page's head, then its icon (SiteIconWeb::FetchForPage, within its limits; the check's cancel
// ends it), unless its icon is fresh.
CUrlCheckJob::LiveLinkObserver MakeForLinkCheck(std::shared_ptr<CSiteIconCache> cache,
                                                CSiteIcons* icons, std::function<bool()> allowed,
                                                SiteIconWeb::SFetchOptions options = {});

} // namespace SiteIconPageObserver
