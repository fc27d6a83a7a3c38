#!/usr/bin/env bash
# Takes the README's screenshots of tesselbox with a real bookmark file on a private X server:
#     docs/screenshot.sh [FOLDER]      (default docs)
# FOLDER/screenshot.png is the main window, screenshot-find.png the Advanced Find dialog and
# screenshot-options.png the Options dialog (the two dialogs are opened with their shortcut keys
# through xdotool; without xdotool only the main window is taken).
# Needs a build (./tessel.sh test or run has made one; BUILD_DIR chooses it) and Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN="${BUILD_DIR:-build}/bin"
OUT="${1:-docs}"
mkdir -p "$OUT"
for p in tesselbox tesselcli x11_screenshot; do
    [ -x "$BIN/$p" ] || { echo "screenshot: $BIN/$p is missing; build first" >&2; exit 1; }
done

WORK="$(mktemp -d)"
XPID=""
BOXPID=""
cleanup() {
    [ -n "$BOXPID" ] && kill "$BOXPID" 2>/dev/null || true
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# A private X server on a display it chooses itself.
exec 3> "$WORK/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1100x680x24 2>/dev/null &
XPID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$WORK/display")"

export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Ombrix/Tessel" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat > "$XDG_CONFIG_HOME/Ombrix/Tessel/settings.ini" <<'INI'
[Settings]
SetupWiz=0
Splash=0
StartWithWindows=0
[FrmWnd]
Rect=0 0 1100 680
Split=230 560
INI

# The bookmark file: a few folders of real-looking bookmarks, opened on "Linux".
python3 docs/sample_bookmarks.py > "$WORK/sample.json"
"$BIN/tesselcli" create "$WORK/Bookmarks.tsb" --from "$WORK/sample.json"

QT_QPA_PLATFORM=xcb "$BIN/tesselbox" "$WORK/Bookmarks.tsb" &
BOXPID=$!
sleep 4
"$BIN/x11_screenshot" "$OUT/screenshot.png"
echo "screenshot: $OUT/screenshot.png"

# A dialog: its shortcut key typed into the main window, the picture, then Escape closes it.
dialog() {
    local keys="$1" out="$2"
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers "$keys"
    sleep 2
    "$BIN/x11_screenshot" "$out"
    xdotool key Escape
    sleep 1
    echo "screenshot: $out"
}
if command -v xdotool >/dev/null; then
    window=$(xdotool search --sync --onlyvisible --name "Bookmarks.tsb" | head -n1)
    dialog ctrl+shift+f "$OUT/screenshot-find.png"
    dialog ctrl+i "$OUT/screenshot-options.png"
else
    echo "screenshot: no xdotool, so no dialog pictures (Debian package xdotool)" >&2
fi
"$BIN/tesselbox" /exit
wait "$BOXPID" 2>/dev/null || true
BOXPID=""
