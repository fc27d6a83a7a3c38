#!/usr/bin/env python3
"""A stand-in native messaging host for trying the add-on.

Usage: fake-host.py --log FILE [--control FIFO] [browser arguments...]

Writes one line to FILE per message the add-on sends (the JSON as received), "start ARGS" when
it starts and "eof" when the browser closes its standard input. Each line written to the FIFO
(JSON, e.g. {"request":"pages","id":1,"scope":"active"}) is sent to the add-on as a message;
the line "exit" ends the host ("exit" is logged), as a host that stops would.
"""

import argparse
import json
import os
import select
import struct
import sys


def log_line(path, text):
    with open(path, "a", encoding="utf-8") as log:
        log.write(text + "\n")


def read_exactly(fd, size):
    data = b""
    while len(data) < size:
        chunk = os.read(fd, size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def send(message):
    body = json.dumps(message).encode("utf-8")
    sys.stdout.buffer.write(struct.pack("<I", len(body)) + body)
    sys.stdout.buffer.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--control")
    options, browser_args = parser.parse_known_args()

    log_line(options.log, "start " + " ".join(browser_args))
    stdin = sys.stdin.fileno()
    control = None
    pending = b""
    if options.control:
        # Opened for writing too, so that the FIFO never reports end of file.
        control = os.open(options.control, os.O_RDWR | os.O_NONBLOCK)
    while True:
        readable, _, _ = select.select([stdin] + ([control] if control is not None else []), [], [])
        if stdin in readable:
            prefix = read_exactly(stdin, 4)
            body = read_exactly(stdin, struct.unpack("<I", prefix)[0]) if prefix else None
            if body is None:
                log_line(options.log, "eof")
                return 0
            log_line(options.log, body.decode("utf-8"))
        if control is not None and control in readable:
            pending += os.read(control, 65536)
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if line.strip() == b"exit":
                    log_line(options.log, "exit")
                    return 0
                if line.strip():
                    send(json.loads(line))


if __name__ == "__main__":
    sys.exit(main())
