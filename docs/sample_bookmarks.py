#!/usr/bin/env python3
"""Prints the bookmark document of the screenshot as tesselcli create reads it."""
import json

DAY = 46000.0  # an OLE date in 2025


def bm(name, url, visits=0, rating=0, desc="", days=0):
    b = {"Name": name, "Url": url, "Visits": visits, "Rating": rating,
         "DateAdded": {"status": 0, "value": DAY - 300 + days},
         "LastVisit": {"status": 0, "value": DAY - days / 3} if visits else None}
    if desc:
        b["Description"] = desc
    return {k: v for k, v in b.items() if v is not None}


def folder(name, bookmarks=(), folders=()):
    return {"name": name, "bookmarks": list(bookmarks), "folders": list(folders)}


linux = folder("Linux", [
    bm("Debian -- The Universal Operating System", "https://www.debian.org/", 42, 5,
       "The Debian project", 10),
    bm("The Linux Kernel Archives", "https://www.kernel.org/", 17, 4, "", 30),
    bm("Arch Wiki", "https://wiki.archlinux.org/", 63, 5, "Excellent documentation", 50),
    bm("LWN.net", "https://lwn.net/", 28, 4, "Linux and free software news", 70),
    bm("freedesktop.org", "https://www.freedesktop.org/", 5, 3, "", 90),
    bm("X.Org Foundation", "https://www.x.org/", 3, 2, "", 110),
    bm("GNU Project", "https://www.gnu.org/", 9, 3, "", 130),
])
dev = folder("Development", [
    bm("Qt Documentation", "https://doc.qt.io/", 120, 5, "Qt 6 reference", 5),
    bm("cppreference.com", "https://en.cppreference.com/", 210, 5, "C++ reference", 15),
    bm("CMake Reference Documentation", "https://cmake.org/cmake/help/latest/", 35, 4),
    bm("Boost C++ Libraries", "https://www.boost.org/", 12, 3),
], [folder("Tools"), folder("Articles")])
news = folder("News", [
    bm("BBC News", "https://www.bbc.com/news", 80, 3),
    bm("The Guardian", "https://www.theguardian.com/", 44, 3),
])
recipes = folder("Recipes", [bm("BBC Good Food", "https://www.bbcgoodfood.com/", 6, 4)])
travel = folder("Travel", [bm("OpenStreetMap", "https://www.openstreetmap.org/", 14, 5)])
mine = folder("My Bookmarks", [], [dev, linux, news, recipes, travel])
doc = {"roots": [folder("Bookmarks", [], [mine])],
       "currentFolder": [0, 0, 1],
       "trash": folder("Deleted Bookmarks")}
print(json.dumps(doc, indent=1))
