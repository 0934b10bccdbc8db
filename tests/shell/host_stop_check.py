#!/usr/bin/env python3
"""The command host removes its temporary folder when SIGTERM or SIGINT ends it.

For each signal: start the host with TMPDIR pointing at a fresh folder, open a
book with an inner Rar (so the host has a book folder), then send the signal.
The host's folder must be gone, another process's folder untouched, and the
host must have ended by that signal.

Usage: host_stop_check.py PATH/TO/korvelanth-host BOOK_WITH_INNER_RAR
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import urllib.request


def check(host, book, signal_number):
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, TMPDIR=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   APPDATA=os.path.join(work, "appdata"))
        other = os.path.join(work, "Korvelanth_nested", "1", "7")
        os.makedirs(other)
        process = subprocess.Popen([host], stdout=subprocess.PIPE, env=env, text=True)
        try:
            url = process.stdout.readline().strip()
            base, token = url.split("/?token=")
            request = urllib.request.Request(
                base + "/ipc/open_archive", method="POST",
                data=json.dumps({"path": book, "reset": True}).encode(),
                headers={"X-Korvelanth-Token": token, "Content-Type": "application/json"})
            with urllib.request.urlopen(request, timeout=120) as reply:
                assert json.load(reply)["count"] > 0
            own = os.path.join(work, "Korvelanth_nested", str(process.pid))
            assert os.listdir(own), "the open left no book folder"
            process.send_signal(signal_number)
            status = process.wait(timeout=120)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        assert status == -signal_number, f"ended with {status}"
        assert not os.path.exists(own), f"{own} is left behind"
        assert os.path.isdir(other), "another process's folder was removed"


def main():
    host, book = sys.argv[1:3]
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        check(host, book, signal_number)
    print("host stop: all checks passed")


if __name__ == "__main__":
    main()
