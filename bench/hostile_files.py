#!/usr/bin/env python3
"""Time to answer and peak memory growth of the command host against files
that are not what their names say, large texts and a full bookmark id
range, each on a fresh host (the peak only grows):

  fifo.cbz/.cbr/.cb7  open_archive of a FIFO, then open_archive of a small
                      book: both must answer
  fifo.txt/.pdf       read_text_file / read_file_bytes of a FIFO
  /dev/zero, /proc/self/pagemap
                      read_text_file and read_file_bytes of each
  pagemap page        open_folder of a folder whose second page is a link
                      to /proc/self/pagemap, get_page of it, and the
                      thumbnail job until it ends
  texts               read_text_file of TEXT_MB of ASCII, C1 control bytes,
                      NUL bytes and Shift_JIS, and of TEXT_LIMIT_MB of each
  bookmark ids        add_bookmark twice with a bookmarks.json whose bookmark
                      holds the largest id: the ids replied

A call that does not answer within WAIT seconds is reported as a hang; the
host is then stopped. Inputs are written under TMPDIR and removed at the end.

Usage: bench/hostile_files.py [host program, default
       build/default/tools/host/korvelanth-host] [TEXT_MB, default 200]
       [TEXT_LIMIT_MB, default 32]
"""
import http.client
import json
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import zipfile

from host_latency import start_host

ROOT = pathlib.Path(__file__).resolve().parent.parent
MB = 10**6
MIB = 1 << 20
WAIT = 20


class Host:
    def __init__(self, program, folder):
        self.appdata = pathlib.Path(folder, "APPDATA")
        self.process, self.port, self.token = start_host(program, folder)
        self.idle = self.rss_mib()

    def call(self, name, args):
        """(seconds, status, body length, first bytes), or (seconds, None,...)
        when no answer came within WAIT seconds."""
        start = time.perf_counter()
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=WAIT)
        try:
            connection.request("POST", "/ipc/" + name, body=json.dumps(args).encode(),
                               headers={"X-Korvelanth-Token": self.token,
                                        "Content-Type": "application/json"})
            reply = connection.getresponse()
            body = reply.read()
            return time.perf_counter() - start, reply.status, len(body), body[:120]
        except (socket.timeout, TimeoutError):
            return time.perf_counter() - start, None, 0, b""
        finally:
            connection.close()

    def status_value(self, key):
        for line in pathlib.Path("/proc/%d/status" % self.process.pid).read_text().splitlines():
            if line.startswith(key):
                return int(line.split()[1]) // 1024
        raise RuntimeError("no " + key)

    def rss_mib(self):
        return self.status_value("VmRSS:")

    def growth_mib(self):
        return self.status_value("VmHWM:") - self.idle

    def stop(self):
        self.process.kill()
        self.process.wait()


def outcome(answer):
    seconds, status, length, first = answer
    if status is None:
        return f"NO ANSWER after {seconds:.1f} s"
    text = first.decode("utf-8", "replace").replace("\n", " ")
    shown = f"{length} bytes" if status == 200 and length > 100 else text[:70]
    return f"{seconds:.2f} s, {status}: {shown}"


def on_fresh_host(program, work, label, calls, appdata_files=None):
    folder = tempfile.mkdtemp(dir=work)
    host = Host(program, folder)
    try:
        if appdata_files:
            records = host.appdata / "Korvelanth"
            records.mkdir(parents=True, exist_ok=True)
            for name, text in appdata_files.items():
                (records / name).write_text(text)
        parts = []
        for name, args in calls:
            if callable(args):
                parts.append(args(host))
                continue
            parts.append(f"{name} {outcome(host.call(name, args))}")
        print(f"{label}: {'; '.join(parts)}; peak growth {host.growth_mib()} MiB", flush=True)
    finally:
        host.stop()
        shutil.rmtree(folder, ignore_errors=True)


def wait_for_thumbnails(host):
    start = time.perf_counter()
    while time.perf_counter() - start < WAIT:
        _, status, _, first = host.call("get_thumb_progress", {})
        progress = json.loads(first) if status == 200 else {}
        if progress.get("total") and progress["completed"] >= progress["total"]:
            return f"thumbnail job done after {time.perf_counter() - start:.1f} s"
        time.sleep(0.1)
    return "thumbnail job NOT done"


def drawn_jpeg(folder):
    """A small drawn page: a gradient made by vips."""
    path = folder / "page.jpg"
    subprocess.run(["vips", "xyz", folder / "xyz.v", "120", "160"], check=True)
    subprocess.run(["vips", "extract_band", folder / "xyz.v", folder / "band.v", "0"], check=True)
    subprocess.run(["vips", "linear", folder / "band.v", folder / "grey.v", "2", "0",
                    "--uchar"], check=True)
    subprocess.run(["vips", "jpegsave", folder / "grey.v", path, "--Q", "85"], check=True)
    return path.read_bytes()


def bookmark_ids(host):
    connection = http.client.HTTPConnection("127.0.0.1", host.port, timeout=WAIT)
    connection.request("POST", "/ipc/list_bookmarks", body=b'{"anchor": null}',
                       headers={"X-Korvelanth-Token": host.token,
                                "Content-Type": "application/json"})
    ids = [bookmark["id"] for bookmark in json.loads(connection.getresponse().read())]
    connection.close()
    return f"ids listed {ids}"


def write_repeated(path, unit, size):
    block = unit * (MIB // len(unit) + 1)
    with open(path, "wb") as out:
        left = size
        while left:
            piece = block[:min(left, len(block))]
            out.write(piece)
            left -= len(piece)


def write_texts(folder, size, suffix):
    japanese = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\n".encode("shift_jis")
    kinds = {"ascii": b"All work and no play makes a dull reader.\n",
             "c1": bytes(range(0x80, 0xA0)), "nul": b"\0", "sjis": japanese}
    paths = {}
    for kind, unit in kinds.items():
        path = folder / f"{kind}{suffix}.txt"
        write_repeated(path, unit, size)
        paths[kind] = path
    return paths


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else str(
        ROOT / "build/default/tools/host/korvelanth-host")
    text_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    limit_mb = int(sys.argv[3]) if len(sys.argv) > 3 else 32
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    work = pathlib.Path(tempfile.mkdtemp(prefix="kv-hostile-files-"))
    try:
        page = drawn_jpeg(work)
        small = work / "small.cbz"
        with zipfile.ZipFile(small, "w") as book:
            book.writestr("01.jpg", page)
        open_small = ("open_archive", {"path": str(small), "reset": True})
        for name in ("fifo.cbz", "fifo.cbr", "fifo.cb7", "fifo.txt", "fifo.pdf"):
            os.mkfifo(work / name)
        for name in ("fifo.cbz", "fifo.cbr", "fifo.cb7"):
            on_fresh_host(program, work, name, [
                ("open_archive", {"path": str(work / name), "reset": True}), open_small])
        on_fresh_host(program, work, "fifo.txt",
                      [("read_text_file", {"path": str(work / "fifo.txt")})])
        on_fresh_host(program, work, "fifo.pdf",
                      [("read_file_bytes", {"path": str(work / "fifo.pdf")})])
        for path in ("/dev/zero", "/proc/self/pagemap"):
            for command in ("read_text_file", "read_file_bytes"):
                on_fresh_host(program, work, f"{command} {path}", [(command, {"path": path})])
        pages = work / "pages"
        pages.mkdir()
        (pages / "01.jpg").write_bytes(page)
        (pages / "02.jpg").symlink_to("/proc/self/pagemap")
        on_fresh_host(program, work, "pagemap page", [
            ("open_folder", {"path": str(pages), "recursive": False, "reset": True}),
            ("get_page", {"index": 1}), ("get_thumbnail", {"index": 1}),
            ("wait", wait_for_thumbnails)])

        texts = work / "texts"
        texts.mkdir()
        for size, suffix in ((text_mb * MB, f"-{text_mb}MB"), (limit_mb * MIB, f"-{limit_mb}MiB")):
            for kind, path in write_texts(texts, size, suffix).items():
                on_fresh_host(program, work, f"read_text_file {path.name}",
                              [("read_text_file", {"path": str(path)})])
                path.unlink()
        sjis = write_texts(texts, 50 * MB, "-50MB")["sjis"]
        on_fresh_host(program, work, f"read_text_file {sjis.name}",
                      [("read_text_file", {"path": str(sjis)})])

        full = [{"id": 2**64 - 1, "anchor": str(small), "page": 0, "fileName": "small.cbz",
                 "fileSize": small.stat().st_size, "thumbBase64": ""}]
        add = ("add_bookmark", {"anchor": str(small), "page": 0})
        on_fresh_host(program, work, "bookmark ids",
                      [open_small, add, add, ("ids", bookmark_ids)],
                      {"bookmarks.json": json.dumps(full, indent=2)})
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
