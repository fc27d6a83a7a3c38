#!/usr/bin/env bash
# Tries the add-on in Chromium and Firefox against fake-host.py: the toolbar button delivers the
# page to the host, the host's "pages" request is answered, and closing the browser ends the
# host's input.
#   addon/test/selftest.sh [chromium] [firefox]      (both when none is named)
# Prints "N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
extension=$(cd "$here/../extension" && pwd)
chromium_id=cfamephakmcmmgcbeilkkibmkoiilica
firefox_id=tessel@ombrix.org
passed=0
failed=0

check() {
    local what=$1
    shift
    if "$@"; then
        echo "PASS $what"
        passed=$((passed + 1))
    else
        echo "FAIL $what"
        failed=$((failed + 1))
    fi
}

# Waits up to 20 s for a line matching the pattern in the host's log.
wait_for_log() {
    local pattern=$1
    for _ in $(seq 200); do
        grep -qF -- "$pattern" "$work/host.log" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Waits up to 20 s for the log to have the given number of lines starting so.
wait_for_log_count() {
    for _ in $(seq 200); do
        [ "$(grep -c "^$1" "$work/host.log" 2>/dev/null)" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

now_ms() { date +%s%3N; }

# True when no live process has the folder on its command line (zombies do not count).
no_process_uses() {
    local pid state
    for pid in $(pgrep -f -- "$1"); do
        state=$(ps -o stat= -p "$pid") || continue
        [[ $state == Z* ]] || { ps -o pid=,args= -p "$pid"; return 1; }
    done
    return 0
}

run_browser() {
    local browser=$1
    work=$(mktemp -d)
    local profile=$work/profile
    local manifests host_key host_value
    if [ "$browser" = chromium ]; then
        manifests=$profile/NativeMessagingHosts
        host_key=allowed_origins
        host_value="chrome-extension://$chromium_id/"
    else
        manifests=$profile/.mozilla/native-messaging-hosts
        host_key=allowed_extensions
        host_value=$firefox_id
    fi
    mkdir -p "$manifests"
    mkfifo "$work/control"
    cat >"$work/host.sh" <<EOF
#!/bin/sh
exec python3 "$here/fake-host.py" --log "$work/host.log" --control "$work/control" "\$@"
EOF
    chmod +x "$work/host.sh"
    cat >"$manifests/org.ombrix.tessel.json" <<EOF
{"name": "org.ombrix.tessel", "description": "Tessel", "path": "$work/host.sh", "type": "stdio",
 "$host_key": ["$host_value"]}
EOF
    printf '<html><head><title>Tessel test page</title></head><body>page</body></html>\n' >"$work/page.html"
    local url="file://$work/page.html"

    local began started
    began=$(now_ms)
    coproc DRIVER { HOME=$profile exec node "$here/browser-driver.mjs" --browser "$browser" \
        --profile "$profile" --extension "$extension" 2>"$work/driver.err"; }
    local driver_pid=$DRIVER_PID
    local line
    read -r -t 90 line <&"${DRIVER[0]}"
    started=$(now_ms)
    echo "$browser: '$line' after $((started - began)) ms"
    local expected_id=$chromium_id
    [ "$browser" = firefox ] && expected_id=$firefox_id
    check "$browser: the add-on starts with id $expected_id" test "$line" = "ready $expected_id"
    check "$browser: the add-on connects to the host at start-up" wait_for_log "start "

    echo "open $url" >&"${DRIVER[1]}"
    read -r -t 60 line <&"${DRIVER[0]}"
    check "$browser: open answers the page title" test "$line" = "ok Tessel test page"

    echo "action" >&"${DRIVER[1]}"
    read -r -t 60 line <&"${DRIVER[0]}"
    check "$browser: action answers ok" test "$line" = "ok"
    check "$browser: the host receives the page" \
        wait_for_log "{\"command\":\"addurls\",\"urls\":[{\"url\":\"$url\",\"title\":\"Tessel test page\"}]}"

    echo '{"request": "pages", "id": 7, "scope": "active"}' >"$work/control"
    local focused_reply="{\"command\":\"pages\",\"id\":7,\"pages\":[{\"url\":\"$url\",\"title\":\"Tessel test page\""
    check "$browser: the host's pages request is answered with the page" wait_for_log "$focused_reply"
    grep -F "\"id\":7" "$work/host.log"

    echo "exit" >"$work/control"
    check "$browser: the add-on connects again when the host stops" wait_for_log_count "start " 2

    echo "menu link https://example.org/linked A linked page" >&"${DRIVER[1]}"
    read -r -t 60 line <&"${DRIVER[0]}"
    check "$browser: the link entry sends the link with its text" \
        wait_for_log '{"command":"addurls","urls":[{"url":"https://example.org/linked","title":"A linked page"}]}'
    echo "menu show" >&"${DRIVER[1]}"
    read -r -t 60 line <&"${DRIVER[0]}"
    check "$browser: the show entry sends show" wait_for_log '{"command":"show"}'

    # Two windows: the focused (newest) one comes first, its tab marked focused.
    printf '<html><head><title>Second</title></head></html>\n' >"$work/second.html"
    printf '<html><head><title>Third</title></head></html>\n' >"$work/third.html"
    echo "tab file://$work/second.html" >&"${DRIVER[1]}"
    read -r -t 60 line <&"${DRIVER[0]}"
    echo "window file://$work/third.html" >&"${DRIVER[1]}"
    read -r -t 60 line <&"${DRIVER[0]}"
    echo '{"request": "pages", "id": 8, "scope": "all"}' >"$work/control"
    wait_for_log '"id":8'
    check "$browser: scope all lists the focused window first, then every tab in order" python3 -c '
import json, sys
line = next(l for l in open(sys.argv[1]) if "\"id\":8" in l)
pages = json.loads(line)["pages"]
got = [(p["url"].rsplit("/", 1)[-1], p["focused"]) for p in pages]
sys.exit(got != [("third.html", True), ("page.html", False), ("second.html", False)])
' "$work/host.log"

    began=$(now_ms)
    echo "close" >&"${DRIVER[1]}"
    read -r -t 60 line <&"${DRIVER[0]}"
    check "$browser: close answers ok" test "$line" = "ok"
    local code=0
    wait "$driver_pid" || code=$?
    echo "$browser: closed after $(($(now_ms) - began)) ms"
    check "$browser: the driver exits 0" test "$code" = 0
    check "$browser: the host sees the end of its input" wait_for_log "eof"
    check "$browser: no browser process is left" no_process_uses "$profile"
    [ "$failed" -gt 0 ] && { echo "--- $work/host.log"; cat "$work/host.log"; echo "--- driver.err"; cat "$work/driver.err"; }
    rm -rf "$work"
}

browsers=("$@")
[ ${#browsers[@]} -eq 0 ] && browsers=(chromium firefox)
for browser in "${browsers[@]}"; do
    run_browser "$browser"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
