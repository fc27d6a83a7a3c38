#pragma once

#include "cli/CliDocument.h"
#include "siteicons/SiteIconWeb.h"

#include <QStringList>

#include <atomic>

struct CIconsCommandEnv {
    // The icon cache; empty: the user's (CSiteIconCache::DefaultPath()).
    QString cachePath;
    SiteIconWeb::SFetchOptions fetch;
    // Set (for example by a SIGINT handler) to stop fetching early.
    const std::atomic<bool>* interrupted = nullptr;
};

// tesselcli icons FILE (--fetch [--folder PATH] | --import-browser PROFILE) [--cache DB]
//
// Fills the site icon cache for the bookmarks of the file, which stays unchanged: --fetch
// contacts each site of the bookmarks of the folder (the root when none is given) and its
// subfolders once for its icon; --import-browser takes the icons of the bookmarked pages from a
// browser profile's icon database (Firefox's "favicons.sqlite", the Chromium family's
// "Favicons"; PROFILE is the profile folder or its "places.sqlite" or "Bookmarks" file). Prints
// one line of counts. Returns 0 on success, 1 when the file, the cache or the profile could not
// be read, 2 for wrong arguments, 130 when interrupted.
int RunIconsCommand(const QStringList& args, const CCliIo& io, const CIconsCommandEnv& env = {});

// The command as tesselcli runs it: Ctrl+C stops fetching.
int RunIconsCommandInteractive(const QStringList& args, const CCliIo& io);
