#!/usr/bin/env python3
"""A whole book read through the command host as the reader reads it: one
get_page after another on a kept-alive connection, and the host's resident
memory around it. Prints one line of "key=value" figures.

Usage: bench/host_reading.py forward HOST BOOK
         open BOOK, then every page in order (ms: the pages, not the open)
       bench/host_reading.py sweep HOST BOOK SECONDS
         open BOOK and let the thumbnail job run for SECONDS at most
         (thumbnails: the pages it finished; ms: until it finished or stopped)
       bench/host_reading.py whole HOST BOOK SMALL_BOOK
         forward_ms (every page of BOOK in order), back_ms (then the median
         of going back to every 7th page from the end), and the figures of
         memory, all in one run
       bench/host_reading.py deep HOST BOOK
         open BOOK and read its last page first (ms: that read)
       bench/host_reading.py memory HOST BOOK SMALL_BOOK
         idle_mib (after start), read_mib (after every page of BOOK) and
         after_mib (5 s after SMALL_BOOK was opened in its place)
       bench/host_reading.py replace HOST BOOK SMALL_BOOK
         open_ms: SMALL_BOOK opened in place of BOOK once every page of BOOK
         was read, to its first page; beside it small_ms, the same open in
         place of SMALL_BOOK itself
"""
import http.client
import json
import statistics
import sys
import tempfile
import time

from host_latency import start_host



class Client:
    def __init__(self, port, token):
        self.port, self.token = port, token
        self.connection = http.client.HTTPConnection("127.0.0.1", port)

    def call(self, name, args):
        body = json.dumps(args).encode()
        headers = {"X-Korvelanth-Token": self.token, "Content-Type": "application/json"}
        for attempt in range(2):
            try:
                self.connection.request("POST", "/ipc/" + name, body=body, headers=headers)
                reply = self.connection.getresponse()
                data = reply.read()
                break
            except (http.client.HTTPException, ConnectionError):
                # The server closes a kept-alive connection now and then.
                self.connection.close()
                self.connection = http.client.HTTPConnection("127.0.0.1", self.port)
                if attempt:
                    raise
        if reply.status != 200:
            sys.exit(f"{name}: {reply.status} {data[:200]!r}")
        return data

    def open_book(self, path):
        return json.loads(self.call("open_archive", {"path": str(path), "reset": True}))["count"]

    def timed_open(self, path):
        """Milliseconds from the open's request to its first page's bytes."""
        start = time.perf_counter()
        self.open_book(path)
        self.call("get_page", {"index": 0})
        return (time.perf_counter() - start) * 1000

    def read_all(self, count):
        for index in range(count):
            self.call("get_page", {"index": index})


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def main():
    mode, program, book = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as folder:
        host, port, token = start_host(program, folder)
        try:
            client = Client(port, token)
            client.call("get_thumb_progress", {})
            if mode == "forward":
                count = client.open_book(book)
                start = time.perf_counter()
                client.read_all(count)
                print(f"ms={(time.perf_counter() - start) * 1000:.1f} pages={count}")
            elif mode == "whole":
                idle = resident_mib(host.pid)
                count = client.open_book(book)
                start = time.perf_counter()
                client.read_all(count)
                forward = (time.perf_counter() - start) * 1000
                back = []
                for index in range(count - 8, -1, -7):
                    start = time.perf_counter()
                    client.call("get_page", {"index": index})
                    back.append((time.perf_counter() - start) * 1000)
                read = resident_mib(host.pid)
                client.open_book(sys.argv[4])
                time.sleep(5)
                after = resident_mib(host.pid)
                print(f"forward_ms={forward:.1f} back_ms={statistics.median(back):.1f} "
                      f"idle_mib={idle:.1f} read_mib={read:.1f} after_mib={after:.1f} "
                      f"above_idle_mib={after - idle:.1f} pages={count}")
            elif mode == "deep":
                count = client.open_book(book)
                start = time.perf_counter()
                client.call("get_page", {"index": count - 1})
                print(f"ms={(time.perf_counter() - start) * 1000:.1f} pages={count}")
            elif mode == "sweep":
                count = client.open_book(book)
                start = time.perf_counter()
                done = 0
                while done < count and time.perf_counter() - start < float(sys.argv[4]):
                    time.sleep(0.25)
                    done = json.loads(client.call("get_thumb_progress", {}))["completed"]
                print(f"thumbnails={done} ms={(time.perf_counter() - start) * 1000:.0f} "
                      f"pages={count}")
            elif mode == "memory":
                idle = resident_mib(host.pid)
                client.read_all(client.open_book(book))
                read = resident_mib(host.pid)
                client.open_book(sys.argv[4])
                time.sleep(5)
                after = resident_mib(host.pid)
                print(f"idle_mib={idle:.1f} read_mib={read:.1f} after_mib={after:.1f}")
            elif mode == "replace":
                small = sys.argv[4]
                client.open_book(small)
                small_ms = client.timed_open(small)
                client.read_all(client.open_book(book))
                open_ms = client.timed_open(small)
                print(f"open_ms={open_ms:.1f} small_ms={small_ms:.1f}")
            else:
                sys.exit("unknown mode " + mode)
        finally:
            host.kill()
            host.wait()


if __name__ == "__main__":
    main()
