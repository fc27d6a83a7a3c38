#!/usr/bin/env bash
# The first day of a new user, in pictures: starts the real tesselbox in a fresh home folder on a
# private X server with a window manager (openbox), goes through the set-up wizard, imports a
# browser profile, and takes a screenshot at every step into one folder:
#     tools/walkthrough.sh [FOLDER]        (default: BUILD_DIR/walkthrough)
# The browser profile is the corpus of real browsers' files when it is there (TESSEL_CORPUS_DIR,
# default ../shared/corpus beside the checkout), else a small Chromium profile made here.
# Needs a build (BUILD_DIR, default build), Xvfb, openbox and xdotool (all in tessel.sh's
# PACKAGES). Every picture is meant to be looked at: the script only takes them.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC="$PWD"
BUILD="${BUILD_DIR:-build}"
BIN="$BUILD/bin"
OUT="${1:-$BUILD/walkthrough}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
rm -f "$OUT"/*.png
for p in tesselbox tesselcli x11_screenshot; do
    [ -x "$BIN/$p" ] || { echo "walkthrough: $BIN/$p is missing; build first" >&2; exit 1; }
done
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "walkthrough: $tool is missing (see tessel.sh)" >&2; exit 1; }
done
BIN="$(cd "$BIN" && pwd)"

WORK="$(mktemp -d)"
PIDS=()
cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    # The browser that showed the guide ends with the X server, a moment later.
    rm -rf "$WORK" 2>/dev/null || { sleep 3; rm -rf "$WORK"; }
}
trap cleanup EXIT

# A private X server on a display it chooses itself, and a window manager on it.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 2>/dev/null &
PIDS+=($!)
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$WORK/display")"

# A fresh account: nothing of the person running this script reaches the program.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_CACHE_HOME="$WORK/home/.cache" XDG_RUNTIME_DIR="$WORK/run"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME/Documents" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
openbox --sm-disable --config-file /dev/null >/dev/null 2>&1 &
PIDS+=($!)
sleep 1

# The desktop's web browser: the default for web pages is a desktop entry of our own that starts
# Chromium (or Firefox) with a profile in the fresh home, so that Help > User Guide shows the
# guide as a user's browser would.
browser=""
if command -v chromium >/dev/null; then
    browser="chromium --no-sandbox --no-first-run --no-default-browser-check --user-data-dir=$WORK/chromium --window-size=1000,700 %u"
elif command -v firefox-esr >/dev/null; then
    browser="firefox-esr --no-remote --profile $WORK/firefox %u"
    mkdir -p "$WORK/firefox"
fi
if [ -n "$browser" ]; then
    cat >"$XDG_DATA_HOME/applications/walkthrough-browser.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Walkthrough browser
Exec=$browser
MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;
EOF
    cat >"$XDG_CONFIG_HOME/mimeapps.list" <<'EOF'
[Default Applications]
text/html=walkthrough-browser.desktop
x-scheme-handler/http=walkthrough-browser.desktop
x-scheme-handler/https=walkthrough-browser.desktop
EOF
fi

# A browser profile to import: the corpus of real profiles, else a small one made here.
CORPUS="${TESSEL_CORPUS_DIR:-$SRC/../shared/corpus}"
chromium_profile="$HOME/.config/chromium/Default"
mkdir -p "$chromium_profile"
if [ -f "$CORPUS/chromium-profile/Bookmarks" ]; then
    cp "$CORPUS/chromium-profile/Bookmarks" "$chromium_profile/Bookmarks"
    if [ -f "$CORPUS/firefox-profile/places.sqlite" ]; then
        ff="$HOME/.mozilla/firefox/w4lk.default-release"
        mkdir -p "$ff"
        cp "$CORPUS"/firefox-profile/places.sqlite* "$ff/"
        cat >"$HOME/.mozilla/firefox/profiles.ini" <<'EOF'
[Profile0]
Name=default-release
IsRelative=1
Path=w4lk.default-release
Default=1

[General]
StartWithLastProfile=1
Version=2
EOF
    fi
    echo "walkthrough: browser profiles from $CORPUS"
else
    python3 - "$chromium_profile/Bookmarks" <<'PY'
import json, sys
def url(i, name, u):
    return {"id": str(i), "type": "url", "name": name, "url": u, "date_added": "13300000000000000"}
bar = {"id": "1", "type": "folder", "name": "Bookmarks bar", "children": [
    url(4, "Debian", "https://www.debian.org/"),
    url(5, "Qt Documentation", "https://doc.qt.io/"),
    {"id": "6", "type": "folder", "name": "News", "children": [
        url(7, "LWN.net", "https://lwn.net/"), url(8, "BBC News", "https://www.bbc.com/news")]}]}
other = {"id": "2", "type": "folder", "name": "Other bookmarks", "children": [
    url(9, "OpenStreetMap", "https://www.openstreetmap.org/")]}
synced = {"id": "3", "type": "folder", "name": "Mobile bookmarks", "children": []}
json.dump({"version": 1, "roots": {"bookmark_bar": bar, "other": other, "synced": synced}},
          open(sys.argv[1], "w"), indent=1)
PY
    echo "walkthrough: a small Chromium profile made here (no corpus at $CORPUS)"
fi

n=0
shot() {
    n=$((n + 1))
    local file
    file=$(printf '%s/%02d-%s.png' "$OUT" "$n" "$1")
    sleep "${2:-1.5}"
    "$BIN/x11_screenshot" "$file"
    echo "walkthrough: $file"
}
key() {
    xdotool key --clearmodifiers "$@" || true
}
# Waits for a window whose title matches; prints its id.
wait_window() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1 || true)
        [ -n "$id" ] && break
        sleep 0.2
    done
    [ -n "$id" ] || { echo "walkthrough: no window \"$1\" appeared" >&2; return 1; }
    echo "$id"
}
focus() {
    local id
    id=$(wait_window "$1") || return 1
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
    sleep 0.3
}

# --- The first start: splash, then the set-up wizard --------------------------------------------
"$BIN/tesselbox" >"$WORK/tesselbox.log" 2>&1 &
BOX=$!
PIDS+=("$BOX")
focus "Setup Wizard"
shot wizard-welcome
key alt+n
shot wizard-file
key alt+n
shot wizard-hotkeys
key alt+n # the hot key boxes leave the wizard its own keys
shot wizard-browser
key alt+n
sleep 1
key alt+f alt+c # the browsers found: "&Firefox and Chromium", or "&Chromium" alone
shot wizard-import
key alt+n
shot wizard-startup
key alt+n
shot wizard-complete
key alt+f
# The import asks which of the browsers' bookmark files to read.
if focus "Bookmark Files"; then
    shot import-choose-files
    key Return
fi
sleep 3
focus " - Tessel"
shot main-after-import 2

# --- The property pane: empty (a folder without bookmarks), then a bookmark -------------------
# A click into the folder tree's empty lower part gives it the focus; Home selects its first
# entry and Down the root folder "Bookmarks", which holds folders only.
main=$(wait_window " - Tessel")
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 60 $((HEIGHT - 90)) click 1
key Home Down
shot property-pane-empty 2
# The find bar selects the first bookmark that matches.
key ctrl+f
xdotool type --delay 50 Debian
key Return
shot property-pane-filled 2
# A narrow window: the bookmark bar gives way to the list without cutting its buttons.
xdotool windowsize "$main" 760 "$HEIGHT"
shot property-pane-narrow 2
xdotool windowsize "$main" "$WIDTH" "$HEIGHT"
sleep 1
# The Tag dialog of the selected bookmark.
key ctrl+shift+t
if focus "^Tag$"; then
    shot tag-dialog
    key Escape
fi

# --- Options, page by page ----------------------------------------------------------------------
key ctrl+i
focus "Options"
for page in general bookmark-folder browser search hotkey startup; do
    shot "options-$page"
    key ctrl+Tab
done
key Escape
sleep 1

# --- Help: the menu, the user guide in the desktop's browser, About ------------------------------
# A message still open from the failed open is answered first.
msg=$(xdotool search --onlyvisible --name "^Tessel$" 2>/dev/null | tail -n1 || true)
[ -n "$msg" ] && { shot failed-open-last 0.5; key Return; sleep 1; }
focus " - Tessel"
main=$(wait_window " - Tessel")
xdotool mousemove --window "$main" 310 10 click 1
shot help-menu
key Escape
key F1
shot help-user-guide 8
if [ -n "$browser" ]; then
    # The browser's window goes; Tessel's comes back to the front.
    bid=$(xdotool search --onlyvisible --class "chromium|firefox" 2>/dev/null | tail -n1 || true)
    [ -n "$bid" ] && xdotool windowclose "$bid" 2>/dev/null || xdotool windowkill "$bid" 2>/dev/null || true
fi
focus " - Tessel"
# Alt+H is also the bookmark bar's Highlight button: the menu is opened with the mouse.
main=$(wait_window " - Tessel")
xdotool mousemove --window "$main" 310 10 click 1
sleep 0.5
key a
focus "About"
shot about
key Escape

# --- A failed open: a file that is no bookmark file ----------------------------------------------
printf 'This is not a bookmark file.\n' >"$HOME/Documents/notes.tsb"
"$BIN/tesselbox" -open "$HOME/Documents/notes.tsb" >/dev/null 2>&1 &
OPENER=$!
PIDS+=("$OPENER")
sleep 2
# Every message it shows, in turn (the default button answers each).
for step in 1 2 3 4; do
    msg=""
    for _ in 1 2 3; do
        msg=$(xdotool search --onlyvisible --name "^Tessel$" 2>/dev/null | tail -n1 || true)
        [ -n "$msg" ] && break
        sleep 1
    done
    [ -n "$msg" ] || break
    xdotool windowactivate --sync "$msg" 2>/dev/null || true
    shot "failed-open-$step" 0.5
    key Return
    sleep 1
done
kill "$OPENER" 2>/dev/null || true

# --- The end: File > Exit ----------------------------------------------------------------------
focus " - Tessel"
"$BIN/tesselbox" /exit >/dev/null 2>&1 || true
for _ in $(seq 50); do kill -0 "$BOX" 2>/dev/null || break; sleep 0.2; done
echo "walkthrough: $n screenshots in $OUT"
