#!/usr/bin/env python3
"""Prefetched page turns measured on screen under Xvfb, in both engines, each
beside the floor of the method in the same engine: the key goes in through
XTest and the screen is read every millisecond until the next page's colour
shows. The floor is a plain page that only changes its background colour on
a key press, served by a local HTTP server and shown in a bare WebKitGTK
window (bench/webkit_window.c, built here) and in headed Chromium. The
reader runs as the desktop program (WebKitGTK) and as the command host in
headed Chromium, on a book of pages of distinct colours; each turn starts
once the page before has been up long enough for its neighbour to be
decoded ahead. Also, in both engines, from the first page of a fresh
session: a jump to the last page, not prefetched (End), and, back on the
first page, the grid's first screen (every thumbnail wholly on screen shown)
cold and reopened.

Usage: bench/desktop_turns.py [--pdf] [turns, default 30] [program, default
       build/default/app/korvelanth] [host, default
       build/default/tools/host/korvelanth-host]

With --pdf the book is a PDF of the same pages (each an A4 page of one
full-page JPEG, as bench/make_pdf_bench_books.py makes them), and only the
prefetched turns are timed.
"""
import contextlib
import functools
import http.server
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request
import zipfile

from make_pdf_bench_books import pdf
from on_screen import Screen, close_to, focus, grab, window_geometry

ROOT = pathlib.Path(__file__).resolve().parent.parent
WIDTH, HEIGHT = 900, 700
FRAME_MS = 1000 / 60
JUMPS = 5
# Long enough for every thumbnail of the grid's first screen to show.
GRID_SETTLE_S = 5
# Long enough for the prefetch after a page is shown to fetch and decode its
# next page.
SETTLE_S = 0.8
FLOOR_SETTLE_S = 0.2
COLOURS = [(220, 40, 40), (40, 190, 60), (40, 70, 220), (230, 200, 30),
           (200, 40, 200), (30, 200, 200), (240, 130, 20), (140, 70, 20)]
PAGE_W, PAGE_H = 1400, 2000
CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-sync",
                  "--disable-background-networking", "--disable-component-update",
                  f"--window-size={WIDTH},{HEIGHT}", "--window-position=0,0"]
ENGINE_ENV = {"LIBGL_ALWAYS_SOFTWARE": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"}

FLOOR_PAGE = """<!doctype html><html><head><title>Floor</title></head>
<body style="margin:0;height:100vh;background:rgb(%s)"><script>
const colours = %s;
let shown = 0;
addEventListener('keydown', () => {
  shown = (shown + 1) %% colours.length;
  document.body.style.background = `rgb(${colours[shown].join(',')})`;
});
</script></body></html>"""


def colour_of(page):
    return COLOURS[page % len(COLOURS)]


def make_book(folder, pages, as_pdf=False):
    """A stored Zip (or a PDF) of pages of grain around their colour (about
    480 KB of JPEG each) with a flat band in the middle, where the colour is
    read off the screen."""
    pictures = []
    for i, rgb in enumerate(COLOURS):
        path = folder / f"{i}.jpg"
        fill = "rgb({},{},{})".format(*rgb)
        band = f"rectangle 0,{PAGE_H * 35 // 100} {PAGE_W - 1},{PAGE_H * 65 // 100}"
        subprocess.run(["convert", "-size", f"{PAGE_W}x{PAGE_H}", f"xc:{fill}", "-seed",
                        str(i + 1), "-attenuate", "0.6", "+noise", "Gaussian", "-fill", fill,
                        "-draw", band, "-quality", "85", str(path)], check=True)
        pictures.append(path.read_bytes())
    if as_pdf:
        book = folder / "turns.pdf"
        book.write_bytes(pdf([pictures[i % len(pictures)] for i in range(pages)], PAGE_W, PAGE_H))
        return book
    book = folder / "turns.cbz"
    with zipfile.ZipFile(book, "w", zipfile.ZIP_STORED) as archive:
        for i in range(pages):
            archive.writestr(f"{i + 1:04d}.jpg", pictures[i % len(pictures)])
    return book


def private_env(folder):
    env = dict(os.environ, **ENGINE_ENV)
    for name in ("APPDATA", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        place = folder / name
        place.mkdir(parents=True, exist_ok=True)
        env[name] = str(place)
    return env


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@contextlib.contextmanager
def floor_server(folder):
    (folder / "floor.html").write_text(
        FLOOR_PAGE % (",".join(map(str, COLOURS[0])), json.dumps(COLOURS)))
    handler = functools.partial(QuietHandler, directory=str(folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/floor.html"
    finally:
        server.shutdown()


@contextlib.contextmanager
def running(command, env, **options):
    process = subprocess.Popen(command, env=env, stdout=options.get("stdout", subprocess.DEVNULL),
                               stderr=subprocess.DEVNULL)
    try:
        yield process
    finally:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


@contextlib.contextmanager
def command_host(host, folder):
    """The host's address and a function posting to its test API."""
    with running([host], private_env(folder), stdout=subprocess.PIPE) as process:
        url = process.stdout.readline().decode().strip()
        token = urllib.parse.parse_qs(urllib.parse.urlparse(url).query)["token"][0]
        origin = url.split("/", 3)[:3]

        def test_api(path, body):
            request = urllib.request.Request(
                "/".join(origin) + f"/test/{path}", data=json.dumps(body).encode(),
                headers={"X-Korvelanth-Token": token, "Content-Type": "application/json"})
            return urllib.request.urlopen(request).read()

        yield url, test_api


def chromium(url, folder):
    return running(["/usr/bin/chromium", *CHROMIUM_FLAGS, f"--user-data-dir={folder}",
                    f"--app={url}"], private_env(folder))


class Window:
    """A window under test: the point read and the keys pressed into it."""

    def __init__(self, screen, name, timeout=120):
        self.screen = screen
        self.id, x, y, width, height = window_geometry(name, timeout)
        self.rect = (x, y, width, height)
        # The page area's middle: below the 34 px top bar.
        self.point = (x + width // 2, y + 17 + height // 2)
        focus(self.id)

    def shows(self, colour, timeout=120):
        if self.screen.wait_for(*self.point, colour, timeout) is None:
            raise RuntimeError(f"{colour} never showed")

    def key_to(self, key, colour):
        """Milliseconds from the press of `key` to `colour` on screen."""
        pressed = self.screen.press(key)
        seen = self.screen.wait_for(*self.point, colour, 10)
        if seen is None:
            raise RuntimeError(f"{key}: {colour} never showed")
        return (seen - pressed) * 1000


def turn_times(window, turns, settle):
    """Each turn from the first page on, `settle` seconds after the one
    before has shown."""
    window.shows(colour_of(0))
    times = []
    for turn in range(turns):
        time.sleep(settle)
        times.append(window.key_to("Right", colour_of(turn + 1)))
    return times


def thumbnail_points(window):
    """The middle of each thumbnail of the open grid that is wholly on screen,
    with its colour: the flat runs of a page colour narrower than a page."""
    x0, y0, width, height = window.rect
    pixels = grab(*window.rect)
    step = 4
    labels = {}
    for row in range(0, height, step):
        for col in range(0, width, step):
            for k, colour in enumerate(COLOURS):
                if close_to(pixels[row][col], colour):
                    labels[(row, col)] = k
    points, seen = [], set()
    for start, k in labels.items():
        if start in seen:
            continue
        seen.add(start)
        todo, blob = [start], []
        while todo:
            row, col = todo.pop()
            blob.append((row, col))
            for near in ((row + step, col), (row - step, col), (row, col + step),
                         (row, col - step)):
                if labels.get(near) == k and near not in seen:
                    seen.add(near)
                    todo.append(near)
        rows = [r for r, _ in blob]
        cols = [c for _, c in blob]
        wide = max(cols) - min(cols)
        if 30 <= wide <= 250 and min(rows) > 0 and max(rows) < height - step:
            points.append((x0 + (min(cols) + max(cols)) // 2, y0 + (min(rows) + max(rows)) // 2,
                           COLOURS[k]))
    return points


def grid_first_screen(window, points):
    """Milliseconds from the key that opens the grid to every thumbnail of its
    first screen on screen."""
    pending = list(points)
    pressed = window.screen.press("a")
    deadline = pressed + 60
    while pending:
        pending = [p for p in pending if not close_to(window.screen.pixel(p[0], p[1]), p[2])]
        if time.perf_counter() > deadline:
            raise RuntimeError(f"{len(pending)} thumbnails never showed")
        time.sleep(0.001)
    return (time.perf_counter() - pressed) * 1000


def jump_and_grid(window, pages, points):
    """End from the first page of a fresh session, then the grid from the
    first page again: opened (cold) and reopened once closed. Without
    `points` it only opens the grid and returns where its thumbnails show."""
    window.shows(colour_of(0))
    time.sleep(SETTLE_S)
    end = window.key_to("End", colour_of(pages - 1))
    window.screen.press("Home")
    window.shows(colour_of(0))
    time.sleep(SETTLE_S)
    if points is None:
        window.screen.press("a")
        time.sleep(GRID_SETTLE_S)
        return thumbnail_points(window)
    cold = grid_first_screen(window, points)
    time.sleep(SETTLE_S)
    window.screen.press("Escape")
    window.shows(colour_of(0))
    time.sleep(SETTLE_S)
    return end, cold, grid_first_screen(window, points)


def summary(name, times, floor=None):
    ordered = sorted(times)
    median = statistics.median(ordered)
    p90 = ordered[min(len(ordered) - 1, int(0.9 * len(ordered)))]
    line = f"  {name}: median {median:.1f} ms, p90 {p90:.1f} ms (n={len(times)})"
    if floor is not None:
        above = p90 - floor[1]
        line += (f"; {median - floor[0]:+.1f} ms median, {above:+.1f} ms p90 beside the floor "
                 f"({'within' if above <= FRAME_MS else 'beyond'} one frame)")
    print(line)
    return median, p90


class Run:
    def __init__(self, work, program, host, turns, as_pdf):
        self.work, self.program, self.host, self.turns = work, program, host, turns
        self.pages = turns + 2
        self.screen = Screen()
        self.book = make_book(work, self.pages, as_pdf)
        self.window_program = work / "webkit_window"
        subprocess.run(["cc", "-O1", "-o", str(self.window_program),
                        str(ROOT / "bench/webkit_window.c"),
                        *subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1"],
                                        capture_output=True, text=True,
                                        check=True).stdout.split()], check=True)
        self.sessions = 0

    def folder(self, name):
        self.sessions += 1
        return self.work / f"{name}-{self.sessions}"

    def webkit_floor(self, url):
        folder = self.folder("webkit-floor")
        with running([str(self.window_program), "Floor", url, str(WIDTH), str(HEIGHT)],
                     private_env(folder)):
            return turn_times(Window(self.screen, "^Floor$"), self.turns, FLOOR_SETTLE_S)

    def chromium_floor(self, url):
        folder = self.folder("chromium-floor")
        with chromium(url, folder):
            return turn_times(Window(self.screen, "^Floor$"), self.turns, FLOOR_SETTLE_S)

    def desktop(self, body):
        folder = self.folder("desktop")
        with running([self.program, str(self.book)], private_env(folder)):
            return body(Window(self.screen, "^Korvelanth"))

    def in_host(self, body):
        folder = self.folder("host")
        with command_host(self.host, folder) as (url, test_api):
            with chromium(url, folder / "browser"):
                window = Window(self.screen, "^Korvelanth")
                # The keys work once the page has started; until the book
                # shows, the open is asked for again (not before a PDF's
                # open, slower than an archive's, has had time to show it:
                # another open would bring the first page back later).
                for _ in range(12):
                    test_api("answers", {"open_file": [str(self.book)]})
                    window.screen.press("Control_L", "o")
                    if self.screen.wait_for(*window.point, colour_of(0), 10) is not None:
                        break
                return body(window)


def main():
    if not os.environ.get("KV_BENCH_UNDER_XVFB"):
        os.environ["KV_BENCH_UNDER_XVFB"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1200x24 -noreset",
                               sys.executable, *sys.argv])
    args = [arg for arg in sys.argv[1:] if arg != "--pdf"]
    as_pdf = len(args) < len(sys.argv) - 1
    turns = int(args[0]) if len(args) > 0 else 30
    program = args[1] if len(args) > 1 else str(ROOT / "build/default/app/korvelanth")
    host = args[2] if len(args) > 2 else str(ROOT / "build/default/tools/host/korvelanth-host")
    with tempfile.TemporaryDirectory() as work:
        run = Run(pathlib.Path(work), program, host, turns, as_pdf)
        with floor_server(pathlib.Path(work)) as url:
            floors = {"WebKitGTK": run.webkit_floor(url), "Chromium": run.chromium_floor(url)}
        turned = {"WebKitGTK": run.desktop(lambda w: turn_times(w, turns, SETTLE_S)),
                  "Chromium": run.in_host(lambda w: turn_times(w, turns, SETTLE_S))}
        later, thumbnails = {}, {}
        sessions = (("WebKitGTK", run.desktop), ("Chromium", run.in_host))
        for engine, session in () if as_pdf else sessions:
            points = session(lambda w: jump_and_grid(w, run.pages, None))
            if not points:
                raise RuntimeError(f"{engine}: no thumbnail found on the grid")
            thumbnails[engine] = len(points)
            later[engine] = list(zip(*[session(lambda w: jump_and_grid(w, run.pages, points))
                                       for _ in range(JUMPS)]))
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; "
          f"{PAGE_W} x {PAGE_H} pages{' in a PDF' if as_pdf else ''}, "
          f"window {WIDTH} x {HEIGHT}")
    for engine, name in (("WebKitGTK", "desktop program"), ("Chromium", "command host")):
        print(f"{engine}:")
        floor = summary("floor, background colour on a key", floors[engine])
        summary(f"{name}, prefetched turn", turned[engine], floor)
        if as_pdf:
            continue
        end, cold, reopened = later[engine]
        summary(f"{name}, jump to the last page (End, not prefetched)", end, floor)
        summary(f"{name}, grid's first screen ({thumbnails[engine]} thumbnails), cold", cold)
        summary(f"{name}, grid's first screen, reopened", reopened)


if __name__ == "__main__":
    main()
