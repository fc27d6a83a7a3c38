#include "cli/FindCommand.h"

#include <cstdio>
#include <utility>

namespace {

FindDocumentLoader& Loader() {
    static FindDocumentLoader loader;
    return loader;
}

} // namespace

void SetFindDocumentLoader(FindDocumentLoader loader) {
    Loader() = std::move(loader);
}

int RunFindCommand(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code = SearchCli::RunFind(args, Loader(), out, err);
    out.flush();
    err.flush();
    return code;
}

int RunSearchesCommand(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code = SearchCli::RunSearches(args, Loader(), out, err);
    out.flush();
    err.flush();
    return code;
}
