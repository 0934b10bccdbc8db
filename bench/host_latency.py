#!/usr/bin/env python3
"""Reply latency of the command host: a quick command sent on a fresh
connection each time, and on one kept-alive connection as a browser sends
them. Prints the median and 90th percentile of each in milliseconds.

Usage: bench/host_latency.py [host program, default build/default/tools/host/korvelanth-host]
       [requests, default 200]
"""
import http.client
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parent.parent


def start_host(program, folder):
    """The host started with its folders (made when missing) below `folder`:
    (process, port, token)."""
    env = dict(os.environ)
    for name in ("APPDATA", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        place = pathlib.Path(folder, name)
        place.mkdir(exist_ok=True)
        env[name] = str(place)
    host = subprocess.Popen([program], stdout=subprocess.PIPE, env=env, text=True)
    url = urllib.parse.urlsplit(host.stdout.readline().strip())
    return host, url.port, urllib.parse.parse_qs(url.query)["token"][0]


def timed_request(connection, token):
    start = time.perf_counter()
    connection.request("POST", "/ipc/get_thumb_progress", body=b"{}",
                       headers={"X-Korvelanth-Token": token,
                                "Content-Type": "application/json"})
    reply = connection.getresponse()
    reply.read()
    assert reply.status == 200, reply.status
    return (time.perf_counter() - start) * 1000


def fresh_connections(port, token, count):
    times = []
    for _ in range(count):
        connection = http.client.HTTPConnection("127.0.0.1", port)
        times.append(timed_request(connection, token))
        connection.close()
    return times


def kept_alive(port, token, count):
    """Times only the requests that went out on an already open connection
    (the server closes a connection after a few requests)."""
    connection = http.client.HTTPConnection("127.0.0.1", port)
    times = []
    while len(times) < count:
        sock = connection.sock
        elapsed = timed_request(connection, token)
        if sock is not None and sock is connection.sock:
            times.append(elapsed)
    connection.close()
    return times


def describe(name, times):
    ordered = sorted(times)
    p90 = ordered[int(len(ordered) * 0.9)]
    print(f"{name}: median {statistics.median(ordered):.2f} ms, p90 {p90:.2f} ms "
          f"({len(ordered)} requests)")


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else str(
        ROOT / "build/default/tools/host/korvelanth-host")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    with tempfile.TemporaryDirectory() as folder:
        host, port, token = start_host(program, folder)
        try:
            timed_request(http.client.HTTPConnection("127.0.0.1", port), token)
            describe("fresh connection", fresh_connections(port, token, count))
            describe("kept-alive connection", kept_alive(port, token, count))
        finally:
            host.kill()
            host.wait()


if __name__ == "__main__":
    main()
