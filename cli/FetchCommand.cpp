/*
 * Implements the fetch command: the arguments become one URL and a mask of what to print, a
 * CWebPageFetcher retrieves the page, and its title, its description or both go to standard
 * output, or the retrieval error to standard error.
 */
#include "cli/FetchCommand.h"

#include "webcheck/WebPageFetcher.h"
#include "webcheck/WebPageFetcherThread.h"

#include <cstdio>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: tesselcli fetch URL [--name|--description]\n");
    return 2;
}

void PrintLine(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int RunFetchCommand(const QStringList& args) {
    QString url;
    int what = 0;
    for (const QString& arg : args) {
        // Any other word starting with "--", or a second bare word, ends in the usage message, so
        // "fetch a b" returns 2.
        if (arg == QLatin1String("--name"))
            what |= WebPageRetrieve::Name;
        else if (arg == QLatin1String("--description"))
            what |= WebPageRetrieve::Description;
        else if (arg.startsWith(QLatin1String("--")) || !url.isEmpty())
            return Usage();
        else
            url = arg;
    }
    if (url.isEmpty())
        return Usage();
    if (what == 0)
        what = WebPageRetrieve::All;
    // Only the presence of ':' is tested, so "host:8080" is left without a scheme.
    if (!url.contains(u':'))
        url.prepend(QStringLiteral("http://"));

    CWebPageFetcher fetcher;
    fetcher.SetUrl(url);
    if (!fetcher.Fetch()) {
        std::fprintf(
            stderr, "%s\n",
            CWebPageRetrieval::RetrieveErrorText(url, fetcher.ErrorText()).toUtf8().constData());
        return 1;
    }
    if (what & WebPageRetrieve::Name)
        PrintLine(fetcher.Title());
    if (what & WebPageRetrieve::Description)
        PrintLine(fetcher.Description());
    return 0;
}
