/*
 * Parses the icons command's switches, opens the bookmark file (never writing it back), gathers
 * the URLs of every bookmark in the chosen folder and its subfolders, and opens the site icon
 * cache. It then either fetches icons from the sites or imports them from a browser profile's icon
 * database into that cache. The interactive wrapper installs a SIGINT handler that sets a
 * file-level atomic flag, which reaches the fetch and the import through
 * CIconsCommandEnv::interrupted.
 */
#include "cli/IconsCommand.h"

#include "cli/FolderPath.h"
#include "iconimage/QtIconDecoder.h"
#include "siteicons/BrowserIconStores.h"
#include "siteicons/SiteIconCache.h"
#include "siteicons/SiteIconFetchJob.h"
#include "store/Bookmark.h"
#include "store/Folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <csignal>

namespace {

// Depth first: a folder's own bookmarks come before those of its subfolders, and a URL bookmarked
// twice appears twice.
void CollectPages(const CFolder* folder, QStringList& pages) {
    for (const CBookmark* bookmark : folder->Bookmarks)
        pages.append(bookmark->Url());
    for (const CFolder* sub : folder->Folders)
        CollectPages(sub, pages);
}

// The bookmark store of a profile folder or file: what its icon database lies beside.
QString StoreOfProfile(const QString& profile) {
    // A path that is not a directory, including one that does not exist, is returned unchanged and
    // is taken to be the store file itself.
    const QFileInfo info(profile);
    if (!info.isDir())
        return profile;
    // Candidates are tried in order and the first with an icon store beside it wins, so a profile
    // holding both gets places.sqlite. Neither gives an empty result.
    for (const char* name : {"places.sqlite", "Bookmarks"}) {
        const QString path = QDir(profile).filePath(QString::fromLatin1(name));
        if (!BrowserIconStores::IconStoreBeside(path).isEmpty())
            return path;
    }
    return {};
}

// Set by the SIGINT handler of RunIconsCommandInteractive and read through env.interrupted.
std::atomic<bool> g_interrupted{false};

} // namespace

int RunIconsCommand(const QStringList& args, const CCliIo& io, const CIconsCommandEnv& env) {
    QString file, folderPath, profile, cachePath = env.cachePath;
    bool fetch = false, folderGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the next argument into `into` and moves i past it; returns false when the switch
        // is the last argument.
        const auto value = [&](QString& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        // ok turns false for a switch without its value, an empty --import-browser or --cache
        // value, an unknown switch or a second file name. --folder with an empty path still counts
        // as given and resolves to the root.
        bool ok = true;
        if (arg == QLatin1String("--fetch"))
            fetch = true;
        else if (arg == QLatin1String("--folder"))
            ok = folderGiven = value(folderPath);
        else if (arg == QLatin1String("--import-browser"))
            ok = value(profile) && !profile.isEmpty();
        else if (arg == QLatin1String("--cache"))
            ok = value(cachePath) && !cachePath.isEmpty();
        else if (arg.startsWith(QLatin1String("--")) || !file.isEmpty())
            ok = false;
        else
            file = arg;
        if (!ok) {
            io.Fail(QStringLiteral("wrong argument %1").arg(arg));
            return 2;
        }
    }
    // fetch == !profile.isEmpty() holds when both --fetch and --import-browser were given or
    // neither was, so exactly one of them is required. --folder is only accepted with --fetch.
    if (file.isEmpty() || fetch == !profile.isEmpty() || (folderGiven && !fetch)) {
        io.Fail(QStringLiteral("usage: icons FILE (--fetch [--folder PATH] | --import-browser "
                               "PROFILE) [--cache DB]"));
        return 2;
    }
    CCliDocument doc;
    if (!io.Open(file, CliOpen::Existing, doc))
        return 1;
    // Without --folder, icons are sought for the bookmarks of the whole file.
    CFolder* folder = doc.Root();
    if (folderGiven) {
        folder = ResolveFolderPath(doc.Root(), folderPath);
        if (!folder) {
            io.Fail(QStringLiteral("no folder %1 in %2").arg(folderPath, file));
            return 1;
        }
    }
    QStringList pages;
    CollectPages(folder, pages);

    CSiteIconCache cache;
    QString error;
    // Empty when neither --cache nor env.cachePath gave a path.
    if (cachePath.isEmpty())
        cachePath = CSiteIconCache::DefaultPath();
    if (!cache.Open(cachePath, &error)) {
        io.Fail(QStringLiteral("cannot open the icon cache %1: %2").arg(cachePath, error));
        return 1;
    }
    const CQtIconDecoder decoder;
    QTextStream& out = *io.Out;
    // A cancelled fetch still prints its counts and then exits with 130.
    if (fetch) {
        const SSiteIconFetchResult result =
            SiteIconFetchJob::Run(pages, decoder, cache, env.fetch, env.interrupted);
        out << result.Sites << (result.Sites == 1 ? " site" : " sites") << " contacted, "
            << result.Stored << (result.Stored == 1 ? " icon" : " icons") << " stored, "
            << result.Skipped << (result.Skipped == 1 ? " page" : " pages")
            << " with an icon already or no web page\n";
        return result.Cancelled ? 130 : 0;
    }
    // An empty store means the profile folder holds neither known file. The second test covers a
    // file path with no icon database beside it.
    const QString store = StoreOfProfile(profile);
    if (store.isEmpty() || BrowserIconStores::IconStoreBeside(store).isEmpty()) {
        io.Fail(
            QStringLiteral("no icon database in %1 (favicons.sqlite or Favicons)").arg(profile));
        return 1;
    }
    // Pages are reduced to cache keys, so pages sharing a key need only one entry. The import
    // takes icons for these keys only.
    QSet<QString> wanted;
    for (const QString& page : pages)
        wanted.insert(CSiteIconCache::KeyOf(page));
    const int stored =
        BrowserIconStores::ImportBeside(store, wanted, decoder, cache, env.interrupted, &error);
    // A non-empty error marks failure whatever count was returned.
    if (!error.isEmpty()) {
        io.Fail(QStringLiteral("cannot read the icons of %1: %2")
                    .arg(BrowserIconStores::IconStoreBeside(store), error));
        return 1;
    }
    out << stored << (stored == 1 ? " icon" : " icons") << " stored from "
        << BrowserIconStores::IconStoreBeside(store) << '\n';
    return 0;
}

int RunIconsCommandInteractive(const QStringList& args, const CCliIo& io) {
    CIconsCommandEnv env;
    env.interrupted = &g_interrupted;
    // The handler only stores into the atomic flag. The default action is restored afterwards, so
    // a later Ctrl+C ends the program as usual.
    std::signal(SIGINT, [](int) { g_interrupted.store(true); });
    const int code = RunIconsCommand(args, io, env);
    std::signal(SIGINT, SIG_DFL);
    return code;
}
