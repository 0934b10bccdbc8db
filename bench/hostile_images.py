#!/usr/bin/env python3
"""Time to answer and peak memory of the command host for unusual and hostile
page images, each case on a fresh host that has opened a folder holding the
one page, printed beside the goal (2 s, 300 MB of peak resident memory above what
the host holds once the book is open and its thumbnail job has ended):

  bmp-top-down    a valid top-down BMP (negative height), 100 x -50
  bmp-neg-width   a BMP whose width is -100 (which BMP does not allow)
  bmp-truncated   a 62-byte BMP header declaring 16384 x 8191, no pixels
  png-grey        a grey PNG of 23000 x 23000 (about 514 KB)
  tiff-1bit       a 1-bit Deflate TIFF of 23000 x 23000
  jpeg-grey       a grey JPEG of 23000 x 23000 (written by Pillow)
  webp-lossless   a lossless WebP of 13000 x 13000 (written by Pillow)
  tiny-png        a 1 x 1 PNG asked for absurd sizes
  small-png       a 100 x 100 PNG asked for 1,000,000 x 1

Usage: bench/hostile_images.py [host program, default
       build/default/tools/host/korvelanth-host] [case names...]
Run with /usr/bin/python3 (Debian's python3-pil). The pages are written
under TMPDIR and removed at the end.
"""
import http.client
import json
import os
import pathlib
import shutil
import struct
import sys
import tempfile
import time
import zlib

from host_latency import start_host

ROOT = pathlib.Path(__file__).resolve().parent.parent
MIB = 1 << 20
GOAL_SECONDS = 2.0
GOAL_MB = 300


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def grey_png(width, height, value=0):
    """A grey PNG written row by row, never held whole."""
    compressor = zlib.compressobj(9)
    row = b"\x00" + bytes([value]) * width
    stream = [compressor.compress(row) for _ in range(height)] + [compressor.flush()]
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", b"".join(stream)) + chunk(b"IEND", b""))


def bmp_header(width, height, bits, palette, pixels=b""):
    """BITMAPINFOHEADER with signed width and height, as written."""
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    return (b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette +
            pixels)


def top_down_bmp(width, height):
    row = (width * 3 + 3) // 4 * 4
    pixels = b"".join(bytes([x % 256, y * 5 % 256, 90] * 1) for y in range(height)
                      for x in range(width))
    rows = b"".join(pixels[y * width * 3:(y + 1) * width * 3].ljust(row, b"\0")
                    for y in range(height))
    return bmp_header(width, -height, 24, b"", rows)


def one_bit_tiff(width, height):
    """A 1-bit white-is-zero TIFF, one Deflate strip."""
    row = bytes((width + 7) // 8)
    compressor = zlib.compressobj(9)
    strip = b"".join([compressor.compress(row) for _ in range(height)] + [compressor.flush()])
    entries = [(256, 4, width), (257, 4, height), (258, 3, 1), (259, 3, 8), (262, 3, 0),
               (273, 4, 0), (277, 3, 1), (278, 4, height), (279, 4, len(strip))]
    ifd_at = 8
    data_at = ifd_at + 2 + 12 * len(entries) + 4
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        if tag == 273:
            value = data_at
        packed = struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
        ifd += struct.pack("<HHI", tag, kind, 1) + packed
    return b"II*\0" + struct.pack("<I", ifd_at) + ifd + struct.pack("<I", 0) + strip


def pillow_page(mode, size, suffix, **options):
    from PIL import Image
    import io
    out = io.BytesIO()
    Image.new(mode, size, 0).save(out, suffix, **options)
    return out.getvalue()


RESIZED = ("get_page_resized", {"index": 0, "width": 1200, "height": 1600})
CASES = {
    "bmp-top-down": (lambda: top_down_bmp(100, 50), "p.bmp",
                     [("get_page_dims", {"index": 0}),
                      ("get_page_resized", {"index": 0, "width": 50, "height": 25})]),
    "bmp-neg-width": (lambda: bmp_header(-100, 50, 24, b"", bytes(300 * 50)), "p.bmp",
                      [("get_page_dims", {"index": 0})]),
    "bmp-truncated": (lambda: bmp_header(16384, 8191, 1, b"\0\0\0\0\xff\xff\xff\0"), "p.bmp",
                      [RESIZED]),
    "png-grey": (lambda: grey_png(23000, 23000), "p.png", [RESIZED]),
    # Folders list TIFF pages by no suffix of theirs; the content decides the format.
    "tiff-1bit": (lambda: one_bit_tiff(23000, 23000), "p.jpg", [RESIZED]),
    "jpeg-grey": (lambda: pillow_page("L", (23000, 23000), "JPEG"), "p.jpg", [RESIZED]),
    "webp-lossless": (lambda: pillow_page("RGB", (13000, 13000), "WEBP", lossless=True),
                      "p.webp", [RESIZED]),
    "tiny-png": (lambda: grey_png(1, 1), "p.png",
                 [("get_page_resized", {"index": 0, "width": 178956970, "height": 1}),
                  ("get_page_resized", {"index": 0, "width": 10000001, "height": 1}),
                  ("get_page_resized", {"index": 0, "width": 1, "height": 10000001})]),
    "small-png": (lambda: grey_png(100, 100, 128), "p.png",
                  [("get_page_resized", {"index": 0, "width": 1000000, "height": 1})]),
}


class Host:
    def __init__(self, program, folder):
        self.process, self.port, self.token = start_host(program, folder)

    def call(self, name, args):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=3600)
        start = time.perf_counter()
        connection.request("POST", "/ipc/" + name, body=json.dumps(args).encode(),
                           headers={"X-Korvelanth-Token": self.token,
                                    "Content-Type": "application/json"})
        reply = connection.getresponse()
        body = reply.read()
        seconds = time.perf_counter() - start
        connection.close()
        return reply.status, body, seconds

    def status_mb(self, field):
        for line in pathlib.Path("/proc/%d/status" % self.process.pid).read_text().splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024 / 1e6
        raise RuntimeError("no " + field)

    def cpu_seconds(self):
        """User and system time of every thread of the host so far."""
        fields = pathlib.Path("/proc/%d/stat" % self.process.pid).read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def reset_peak(self):
        """The peak starts again from what the host holds now."""
        pathlib.Path("/proc/%d/clear_refs" % self.process.pid).write_text("5")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def describe(status, body):
    if status == 200 and body[:2] == b"\xff\xd8":
        return "JPEG of %d bytes" % len(body)
    text = body.decode("utf-8", "replace")
    return ("%d " % status) + (text if len(text) < 160 else text[:160] + "...")


def run_case(program, name, work):
    make, file_name, calls = CASES[name]
    book = pathlib.Path(work, name)
    book.mkdir()
    page = make()
    pathlib.Path(book, file_name).write_bytes(page)
    folder = pathlib.Path(work, name + "-host")
    folder.mkdir()
    host = Host(program, folder)
    try:
        def report(what, seconds, cpu, grown, answer):
            verdict = "ok" if seconds <= GOAL_SECONDS and grown <= GOAL_MB else "OVER GOAL"
            print(f"{name} ({len(page)} B) {what}: {seconds:.2f} s ({cpu:.2f} s of CPU), "
                  f"+{grown:.0f} MB peak -> {answer} [{verdict}]", flush=True)

        idle = host.status_mb("VmRSS")
        cpu = host.cpu_seconds()
        start = time.perf_counter()
        status, body, _ = host.call("open_folder", {"path": str(book), "recursive": False,
                                                    "reset": True})
        assert status == 200, body.decode()
        # The open's thumbnail job makes the page's thumbnail; the grid's
        # get_thumbnail is answered from what it stored.
        while json.loads(host.call("get_thumb_progress", {})[1]) != {"completed": 1, "total": 1}:
            time.sleep(0.01)
        # The job sets its counters 1.2 s after the open.
        seconds = max(0.0, time.perf_counter() - start - 1.2)
        status, body, _ = host.call("get_thumbnail", {"index": 0})
        report("open, thumbnail job (less its 1.2 s start), get_thumbnail", seconds,
               host.cpu_seconds() - cpu, host.status_mb("VmHWM") - idle, describe(status, body))
        for call, args in calls:
            host.reset_peak()
            idle = host.status_mb("VmRSS")
            cpu = host.cpu_seconds()
            status, body, seconds = host.call(call, args)
            report(f"{call} {json.dumps(args)}", seconds, host.cpu_seconds() - cpu,
                   host.status_mb("VmHWM") - idle, describe(status, body))
    finally:
        host.stop()


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else str(
        ROOT / "build/default/tools/host/korvelanth-host")
    names = sys.argv[2:] or list(CASES)
    work = tempfile.mkdtemp(prefix="hostile-images-")
    try:
        for name in names:
            run_case(program, name, work)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
