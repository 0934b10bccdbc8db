#!/usr/bin/env python3
"""How fast the command host serves the largest front-end file, the pdf.js
worker (1.2 MB decoded, 0.3 MB stored): the time to the first byte of the
reply and to its last, each over a fresh connection, with Accept-Encoding
"br", "gzip" and none, the very first request and the median of the rest.
Also whether a command's JSON reply comes back compressed when the client
takes any encoding. The goal is printed beside each figure.

Usage: bench/front_end_serving.py [host program, default
       build/default/tools/host/korvelanth-host] [built front end, default
       build/default/ui/dist] [requests per encoding, default 9]
"""
import os
import pathlib
import socket
import statistics
import sys
import tempfile
import time

from host_latency import start_host

ROOT = pathlib.Path(__file__).resolve().parent.parent
GOAL_MS = 200


def timed(port, request):
    """(ms to the first byte, ms to the last, the reply's head) of one
    request on a fresh connection that the server closes after replying."""
    with socket.create_connection(("127.0.0.1", port)) as sock:
        start = time.perf_counter()
        sock.sendall(request)
        first = None
        data = bytearray()
        while True:
            chunk = sock.recv(1 << 20)
            if not chunk:
                break
            if first is None:
                first = time.perf_counter()
            data += chunk
        last = time.perf_counter()
    head = bytes(data[: data.find(b"\r\n\r\n")]).decode("latin-1")
    return (first - start) * 1000, (last - start) * 1000, head


def header(head, name):
    for line in head.split("\r\n")[1:]:
        key, _, value = line.partition(":")
        if key.strip().lower() == name.lower():
            return value.strip()
    return "(none)"


def request_bytes(method, path, port, token, encoding, body=b""):
    lines = [f"{method} {path} HTTP/1.1", f"Host: 127.0.0.1:{port}",
             f"X-Korvelanth-Token: {token}", "Connection: close"]
    if encoding:
        lines.append(f"Accept-Encoding: {encoding}")
    if method == "POST":
        lines += ["Content-Type: application/json", f"Content-Length: {len(body)}"]
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else str(
        ROOT / "build/default/tools/host/korvelanth-host")
    dist = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else ROOT / "build/default/ui/dist")
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    worker = "/" + next(dist.glob("assets/pdf_worker.mjs")).relative_to(dist).as_posix()
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; {worker}")
    with tempfile.TemporaryDirectory() as folder:
        host, port, token = start_host(program, folder)
        try:
            for encoding in ("br", "gzip, deflate, br", "gzip", None):
                runs = [timed(port, request_bytes("GET", worker, port, token, encoding))
                        for _ in range(count)]
                rest = runs[1:]
                sent = header(runs[0][2], "Content-Encoding")
                label = f"Accept-Encoding {encoding!r}" if encoding else "no Accept-Encoding"
                first_byte = statistics.median(r[0] for r in rest)
                print(f"worker, {label}: sent as {sent}, first byte: first request "
                      f"{runs[0][0]:.1f} ms, then median {first_byte:.1f} ms; whole reply "
                      f"median {statistics.median(r[1] for r in rest):.1f} ms "
                      f"({len(rest)} requests; goal {GOAL_MS} ms)")
            _, _, head = timed(port, request_bytes("POST", "/ipc/get_history", port, token,
                                                   "gzip, deflate, br", b"{}"))
            print(f"command reply (JSON) with Accept-Encoding 'gzip, deflate, br': "
                  f"Content-Encoding {header(head, 'Content-Encoding')} (goal: (none))")
        finally:
            host.terminate()
            host.wait()


if __name__ == "__main__":
    main()
