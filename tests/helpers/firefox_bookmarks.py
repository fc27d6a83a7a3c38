#!/usr/bin/env python3
"""Has a real Firefox import a Netscape bookmark file and export its bookmarks again.

    firefox_bookmarks.py FIREFOX PROFILE_FOLDER IN_HTML OUT_HTML

Firefox starts headless on a new profile whose preferences have it import IN_HTML at start-up
(browser.places.importBookmarksHTML) and write its bookmarks to OUT_HTML when it quits
(browser.bookmarks.autoExportHTML; both use browser.bookmarks.file, so IN_HTML is first copied
to OUT_HTML). Once the import is done (Firefox clears the import preference) the browser is
asked to quit through its remote protocol (Marionette), which runs the export. The profile's
places.sqlite then holds what Firefox imported. Exit status 0 on success; otherwise a reason
on standard error."""
import json
import os
import shutil
import socket
import subprocess
import sys
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def receive(sock):
    head = b""
    while not head.endswith(b":"):
        byte = sock.recv(1)
        if not byte:
            raise OSError("connection closed")
        head += byte
    size = int(head[:-1])
    body = b""
    while len(body) < size:
        chunk = sock.recv(size - len(body))
        if not chunk:
            raise OSError("connection closed")
        body += chunk
    return json.loads(body)


def send(sock, message):
    data = json.dumps(message).encode()
    sock.sendall(str(len(data)).encode() + b":" + data)


def main():
    firefox, profile, source, target = sys.argv[1:5]
    os.makedirs(profile, exist_ok=True)
    shutil.copyfile(source, target)
    port = free_port()
    prefs = {
        "browser.places.importBookmarksHTML": True,
        "browser.bookmarks.file": target,
        "browser.bookmarks.autoExportHTML": True,
        "browser.shell.checkDefaultBrowser": False,
        "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False,
        "browser.startup.homepage_override.mstone": "ignore",
        "app.update.enabled": False,
        "marionette.port": port,
    }
    with open(os.path.join(profile, "user.js"), "w") as f:
        for name, value in prefs.items():
            f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
    browser = subprocess.Popen(
        [firefox, "--headless", "--no-remote", "--marionette", "--profile", profile,
         "about:blank"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 90
        sock = None
        while sock is None:
            try:
                sock = socket.create_connection(("127.0.0.1", port), timeout=60)
            except OSError:
                if time.time() > deadline or browser.poll() is not None:
                    sys.exit("Firefox did not start its remote protocol")
                time.sleep(0.3)
        receive(sock)
        send(sock, [0, 1, "WebDriver:NewSession", {}])
        receive(sock)
        prefs_file = os.path.join(profile, "prefs.js")
        while True:
            text = open(prefs_file).read() if os.path.exists(prefs_file) else ""
            if '"browser.places.importBookmarksHTML", false' in text:
                break
            if time.time() > deadline:
                sys.exit("Firefox did not import the bookmark file")
            time.sleep(0.3)
        send(sock, [0, 2, "Marionette:Quit", {}])
        receive(sock)
        browser.wait(60)
    finally:
        if browser.poll() is None:
            browser.kill()
            browser.wait()


if __name__ == "__main__":
    main()
