#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree: the programs and their data,
# the desktop entry, the MIME type, the icons, the AppStream metainfo and the manual pages, each
# through its validator; then runs the installed tesselcli so that it has to find its data under
# the prefix. Exit 77 (skipped) with the reason when a validator is missing.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)

for tool in desktop-file-validate appstreamcli man update-mime-database python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (Debian packages desktop-file-utils, appstream, man-db, shared-mime-info, python3)"
        exit 77
    fi
done
if ! grep -q '^SCDOC_PROGRAM:FILEPATH=/' "$build/CMakeCache.txt"; then
    echo "SKIP: scdoc was not found when the build was configured: no manual pages to check"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/usr"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
}

# Programs and what they ship with.
for program in tesselbox tesselcli tesselbridge tesselwatch; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing or not executable"
done
for file in stock.dat tss.dat addon/manifest.json addon/background.js addon/icons/tessel-128.png \
    help/user-guide.html; do
    [ -f "$prefix/share/tessel/$file" ] || fail "share/tessel/$file is missing"
done
# Nothing of the tests: helpers, benches, the probe plugin.
if find "$prefix" \( -name 'test_*' -o -name 'bench_*' -o -name '*probe*' -o -name instance_peer \
    -o -name argv_recorder -o -name options.dat \) | grep .; then
    fail "test files were installed"
fi

# Desktop entry: valid, and its commands are real switches of tesselbox.
desktop="$prefix/share/applications/org.ombrix.Tessel.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
for line in 'Exec=tesselbox -open %f' 'Exec=tesselbox -addbookmark' 'Exec=tesselbox -addclipboard' \
    'MimeType=application/x-tessel-bookmarks;' 'Icon=org.ombrix.Tessel' \
    'Name=Add bookmark from the active browser' 'Name=Add bookmarks from the clipboard'; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks: $line"
done

# MIME type: shared-mime-info compiles it; the glob and the magic reach its tables.
mime="$prefix/share/mime"
[ -f "$mime/packages/org.ombrix.Tessel.xml" ] || fail "share/mime/packages/org.ombrix.Tessel.xml is missing"
if XDG_DATA_DIRS="$prefix/share" update-mime-database "$mime" 2>"$work/mime.err"; then
    [ -s "$work/mime.err" ] && { cat "$work/mime.err"; fail "update-mime-database warned"; }
    grep -q 'application/x-tessel-bookmarks:\*\.tsb' "$mime/globs2" || fail "no *.tsb glob in globs2"
    grep -qa 'QMVTE:KD' "$mime/magic" || fail "no QMVTE:KD magic"
    grep -qx 'application/x-tessel-bookmarks' "$mime/types" || fail "type not listed in types"
else
    cat "$work/mime.err"
    fail "update-mime-database"
fi

# Icons: the PNGs have the size of their folder; the SVGs are there.
python3 - "$prefix/share/icons/hicolor" <<'PY' || fail "icons"
import struct, sys, os
root = sys.argv[1]
bad = 0
for size in (16, 22, 24, 32, 48, 64, 128, 256):
    for kind, name in (("apps", "org.ombrix.Tessel"), ("mimetypes", "application-x-tessel-bookmarks")):
        path = f"{root}/{size}x{size}/{kind}/{name}.png"
        try:
            with open(path, "rb") as f:
                head = f.read(24)
        except OSError:
            print("missing", path); bad += 1; continue
        w, h = struct.unpack(">II", head[16:24])
        if head[:8] != b"\x89PNG\r\n\x1a\n" or (w, h) != (size, size):
            print("wrong PNG", path, w, h); bad += 1
for kind, name in (("apps", "org.ombrix.Tessel"), ("mimetypes", "application-x-tessel-bookmarks")):
    if not os.path.isfile(f"{root}/scalable/{kind}/{name}.svg"):
        print("missing SVG", kind, name); bad += 1
sys.exit(1 if bad else 0)
PY

# AppStream metainfo.
appstreamcli validate --no-net "$prefix/share/metainfo/org.ombrix.Tessel.metainfo.xml" \
    || fail "appstreamcli validate"

# Manual pages: man renders each with its name and without warnings.
for page in tesselbox tesselcli tesselbridge tesselwatch; do
    file="$prefix/share/man/man1/$page.1"
    if [ ! -f "$file" ]; then
        fail "share/man/man1/$page.1 is missing"
        continue
    fi
    text=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$file" 2>"$work/man.err") || fail "man -l $page.1"
    [ -s "$work/man.err" ] && { cat "$work/man.err"; fail "man -l $page.1 warned"; }
    grep -q "^NAME" <<<"$text" && grep -q "$page - " <<<"$text" || fail "$page.1 renders without its NAME"
done

# The installed programs find their data under the prefix: the standard set for tesselcli.
export XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -p "$HOME"
"$prefix/bin/tesselcli" --help >/dev/null || fail "installed tesselcli --help"
if "$prefix/bin/tesselcli" import "$work/stock.tsb" --stock >"$work/import.log" 2>&1; then
    count=$("$prefix/bin/tesselcli" dump "$work/stock.tsb" | grep -c '"Url"' || true)
    [ "$count" -ge 100 ] || fail "the standard set imported only $count bookmarks"
else
    cat "$work/import.log"
    fail "installed tesselcli import --stock (stock.dat not found under the prefix?)"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "installed tree checked: $prefix"
