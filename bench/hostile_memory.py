#!/usr/bin/env python3
"""Peak resident memory of the command host against hostile books and
records, each printed beside its goal:

  bomb.cbz    40 entries whose records all point at one Deflate stream of
              1 GiB - 1 zero bytes: open, then 1 and 4 get_page at once
  honest.cbz  three entries of 1 GiB - 1 bytes each: open, then 1 and 4
              get_page at once
  history     a damaged history.json of 1 GiB and of 200 MB (its last
              closing brace missing) read at the open of a small book: the
              open's time and the host's growth; the file must be kept aside
  flood       FLOOD_CONNECTIONS connections at once, each sending short
              header lines without a token until the host answers and
              closes (up to FLOOD_MIB each): the host's peak growth, its
              growth once they are gone, and the answers

Every figure is the median of RUNS runs, each on a fresh host (the peak only
grows). The inputs are written under TMPDIR and removed at the end.

Usage: bench/hostile_memory.py [host program, default
       build/default/tools/host/korvelanth-host] [RUNS, default 5]
       [only: books|records|flood] [history sizes in MiB, default 1024,191]
       [readers at once, default 1,4]
"""
import http.client
import json
import os
import pathlib
import shutil
import signal
import socket
import statistics
import struct
import sys
import tempfile
import threading
import time
import zipfile
import zlib

from host_latency import start_host

ROOT = pathlib.Path(__file__).resolve().parent.parent
MIB = 1 << 20
GIB = 1 << 30
ENTRY = GIB - 1
GOAL_PEAK_MIB = (2 * GIB + 400 * 10**6) // MIB
GOAL_FLOOD_MIB = 64 * 10**6 // MIB
# As many connections as the host serves at once, each far past the header limit.
FLOOD_CONNECTIONS = 512
FLOOD_MIB = 100


def zero_stream(size):
    """The raw Deflate stream of `size` zero bytes and its CRC-32."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = bytes(MIB)
    out, crc, left = [], 0, size
    while left:
        piece = block[:min(left, MIB)]
        out.append(compressor.compress(piece))
        crc = zlib.crc32(piece, crc)
        left -= len(piece)
    out.append(compressor.flush())
    return b"".join(out), crc


def write_bomb(path, entries=40):
    stream, crc = zero_stream(ENTRY)
    name = b"page00.png"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, len(stream), ENTRY,
                        len(name), 0) + name
    central = bytearray()
    for i in range(entries):
        entry_name = b"page%02d.png" % i
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21, crc,
                               len(stream), ENTRY, len(entry_name), 0, 0, 0, 0, 0, 0)
        central += entry_name
    body = local + stream
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries, entries, len(central), len(body),
                      0)
    path.write_bytes(body + bytes(central) + end)


def write_honest(path, entries=3):
    block = bytes(MIB)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as book:
        for i in range(entries):
            with book.open("page%02d.png" % i, "w", force_zip64=False) as page:
                left = ENTRY
                while left:
                    piece = block[:min(left, MIB)]
                    page.write(piece)
                    left -= len(piece)


def write_history(path, size):
    """A history of many positions, cut before its last brace."""
    with open(path, "w", encoding="utf-8") as out:
        out.write('{"lastOpened": "/books/0.cbz", "endBehavior": "loop", "positions": {')
        written, i = 0, 0
        line = ""
        while written < size:
            line = '\n  "/books/a rather long folder name/book number %012d.cbz": %d,' % (i, i % 500)
            out.write(line)
            written += len(line)
            i += 1
        out.write('\n  "/books/last.cbz": 1\n')


class Host:
    def __init__(self, program, folder):
        self.appdata = pathlib.Path(folder, "APPDATA")
        self.process, self.port, self.token = start_host(program, folder)

    def call(self, name, args):
        """The status and the body's length (read in pieces, never held)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=3600)
        connection.request("POST", "/ipc/" + name, body=json.dumps(args).encode(),
                           headers={"X-Korvelanth-Token": self.token,
                                    "Content-Type": "application/json"})
        reply = connection.getresponse()
        length, first = 0, b""
        while True:
            piece = reply.read(MIB)
            if not piece:
                break
            if not first:
                first = piece[:300]
            length += len(piece)
        connection.close()
        return reply.status, length, first

    def peak_mib(self):
        for line in pathlib.Path("/proc/%d/status" % self.process.pid).read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) // 1024
        raise RuntimeError("no VmHWM")

    def rss_mib(self):
        for line in pathlib.Path("/proc/%d/status" % self.process.pid).read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) // 1024
        raise RuntimeError("no VmRSS")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def read_pages(host, readers):
    results = []

    def one():
        results.append(host.call("get_page", {"index": 0}))

    threads = [threading.Thread(target=one) for _ in range(readers)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def book_run(program, work, book, readers):
    folder = tempfile.mkdtemp(dir=work)
    host = Host(program, folder)
    try:
        status, _, text = host.call("open_archive", {"path": str(book), "reset": True})
        opened = "open %d %s" % (status, text.decode("utf-8", "replace")[:90])
        if status != 200:
            return host.peak_mib(), opened
        results = read_pages(host, readers)
        outcome = ", ".join(sorted({"%d:%d bytes" % (s, n) if s == 200 else
                                    "%d:%s" % (s, t.decode("utf-8", "replace")[:60])
                                    for s, n, t in results}))
        return host.peak_mib(), opened + "; get_page " + outcome
    finally:
        host.stop()
        shutil.rmtree(folder, ignore_errors=True)


def record_run(program, work, history, small_book):
    folder = tempfile.mkdtemp(dir=work)
    host = Host(program, folder)
    try:
        records = host.appdata / "Korvelanth"
        records.mkdir(parents=True)
        shutil.copyfile(history, records / "history.json")
        before = host.rss_mib()
        start = time.perf_counter()
        status, _, text = host.call("open_archive", {"path": str(small_book), "reset": False})
        opened = time.perf_counter() - start
        # The page turn that follows writes the history, keeping the damaged one aside.
        saved, _, _ = host.call("save_position", {"anchor": str(small_book), "page": 0})
        saving = time.perf_counter() - start - opened
        kept = (records / "history.json.unreadable").exists()
        return host.peak_mib() - before, opened, saving, (status, saved), kept
    finally:
        host.stop()
        shutil.rmtree(folder, ignore_errors=True)


def flood_one(port, results):
    """Header lines until the host closes the connection; its status line."""
    line = b"X-Filler: " + b"f" * 20 + b"\r\n"
    chunk = line * (MIB // len(line))
    sock = socket.create_connection(("127.0.0.1", port), timeout=60)
    sent = 0
    try:
        sock.sendall(b"POST /ipc/get_thumb_progress HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        while sent < FLOOD_MIB * MIB:
            sock.sendall(chunk)
            sent += len(chunk)
    except OSError:
        pass  # the host closed the connection: the flood was refused
    try:
        answer = sock.recv(200).split(b"\r\n", 1)[0].decode("latin-1")
    except OSError:
        answer = "reset"
    sock.close()
    results.append((answer or "closed", sent // MIB))


def flood_run(program, work):
    folder = tempfile.mkdtemp(dir=work)
    host = Host(program, folder)
    try:
        before = host.rss_mib()
        results = []
        threads = [threading.Thread(target=flood_one, args=(host.port, results))
                   for _ in range(FLOOD_CONNECTIONS)]
        # Sampled while it runs, as a host that the flood kills reports nothing after.
        peak = 0
        for thread in threads:
            thread.start()
        while any(thread.is_alive() for thread in threads):
            try:
                peak = max(peak, host.peak_mib())
            except (OSError, RuntimeError):
                break
            time.sleep(0.05)
        for thread in threads:
            thread.join()
        answers = {answer for answer, _ in results}
        sent = [mib for _, mib in results]
        summary = "%s, %d-%d MiB sent before it" % (" / ".join(sorted(answers)), min(sent), max(sent))
        if host.process.poll() is not None:
            return peak - before, None, summary, "none: the host ended (%d)" % host.process.returncode
        status, _, _ = host.call("get_thumb_progress", {})
        return host.peak_mib() - before, host.rss_mib() - before, summary, status
    finally:
        host.stop()
        shutil.rmtree(folder, ignore_errors=True)


def load_average():
    return os.getloadavg()[0]


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else str(
        ROOT / "build/default/tools/host/korvelanth-host")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    only = sys.argv[3] if len(sys.argv) > 3 else ""
    history_mib = [float(v) for v in (sys.argv[4] if len(sys.argv) > 4 else "1024,191").split(",")]
    reader_counts = [int(v) for v in (sys.argv[5] if len(sys.argv) > 5 else "1,4").split(",")]
    # A stopped run still removes its inputs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    work = tempfile.mkdtemp(prefix="kv-hostile-")
    try:
        if only in ("", "books"):
            books = pathlib.Path(work, "books")
            books.mkdir()
            write_bomb(books / "bomb.cbz")
            write_honest(books / "honest.cbz")
            for name in ("bomb.cbz", "honest.cbz"):
                size = (books / name).stat().st_size / 1e6
                for readers in reader_counts:
                    peaks, outcome = [], ""
                    for _ in range(runs):
                        peak, outcome = book_run(program, work, books / name, readers)
                        peaks.append(peak)
                    print(f"{name} ({size:.1f} MB) get_page x{readers}: peak "
                          f"{statistics.median(peaks):.0f} MiB (runs {peaks}), goal <= "
                          f"{GOAL_PEAK_MIB} MiB; {outcome}; load {load_average():.1f}",
                          flush=True)
        if only in ("", "records"):
            small = pathlib.Path(work, "small.cbz")
            with zipfile.ZipFile(small, "w") as book:
                book.writestr("01.png", b"small page")
            for size in (int(mib * MIB) for mib in history_mib):
                history = pathlib.Path(work, "history.json")
                write_history(history, size)
                mib = history.stat().st_size / MIB
                growths, times, saves, outcome = [], [], [], ""
                for _ in range(runs):
                    growth, opened, saving, statuses, kept = record_run(program, work, history,
                                                                        small)
                    growths.append(growth)
                    times.append(opened)
                    saves.append(saving)
                    outcome = f"statuses {statuses}, kept aside: {'yes' if kept else 'NO'}"
                print(f"history.json {mib:.0f} MiB: open {statistics.median(times):.1f} s "
                      f"(goal <= {5 * mib / 1024:.1f} s), first save "
                      f"{statistics.median(saves):.1f} s, growth {statistics.median(growths):.0f}"
                      f" MiB (goal <= {mib + 300 * 10**6 / MIB:.0f} MiB); {outcome}; "
                      f"load {load_average():.1f}", flush=True)
                history.unlink()
        if only in ("", "flood"):
            peaks, afters, answers, status = [], [], "", 0
            for _ in range(runs):
                peak, after, answers, status = flood_run(program, work)
                peaks.append(peak)
                if after is not None:
                    afters.append(after)
            print(f"header flood, {FLOOD_CONNECTIONS} connections of up to {FLOOD_MIB} MiB: "
                  f"peak growth {statistics.median(peaks):.0f} MiB (runs {peaks}), goal <= "
                  f"{GOAL_FLOOD_MIB} MiB; growth after "
                  f"{statistics.median(afters) if afters else '-'} MiB; "
                  f"answers: {answers}; a request after it {status}; load {load_average():.1f}",
                  flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
