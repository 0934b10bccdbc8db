#!/usr/bin/env python3
"""The desktop program's start → first page on screen, under Xvfb: a 5-page,
1 MB PDF given as the launch path against a CBZ of the same five JPEGs, the
program started afresh each time (alternating books, medians of RUNS). The
first page counts as shown when the middle of the page area has the page's
colour, read off the screen every millisecond.

Usage: bench/desktop_pdf_start.py [--steps] [program, default
       build/default/app/korvelanth] [books folder with book.pdf and book.cbz,
       default: made in a temporary folder by bench/make_pdf_bench_books.py]

With --steps the program writes the page's performance marks to its standard
error (KORVELANTH_PAGE_TIMING), and the median time of each mark from the
start is printed beside the totals.
"""
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from on_screen import Screen, close_to, window_geometry

ROOT = pathlib.Path(__file__).resolve().parent.parent
RUNS = 5
GOAL_RATIO = 1.3
FIRST_PAGE = (20, 40, 240)


def collect_marks(stream, started_epoch_ms, marks):
    """Fills marks with name → ms since the start from the program's output."""
    for line in stream:
        words = line.split()
        if "page-timing" in words:
            at = words.index("page-timing")
            if len(words) > at + 2:
                marks.setdefault(words[at + 1], float(words[at + 2]) - started_epoch_ms)


def start_to_first_page(program, book, folder, screen, steps):
    env = dict(os.environ)
    for name in ("APPDATA", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        place = pathlib.Path(folder, name)
        place.mkdir()
        env[name] = str(place)
    env.update(LIBGL_ALWAYS_SOFTWARE="1", WEBKIT_DISABLE_COMPOSITING_MODE="1")
    if steps:
        env["KORVELANTH_PAGE_TIMING"] = "1"
    marks = {}
    started_epoch_ms = time.time() * 1000
    started = time.perf_counter()
    program_run = subprocess.Popen([program, str(book)], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE if steps else subprocess.DEVNULL,
                                   text=True)
    reader = None
    if steps:
        reader = threading.Thread(target=collect_marks,
                                  args=(program_run.stderr, started_epoch_ms, marks))
        reader.start()
    try:
        _, x, y, width, height = window_geometry("^Korvelanth", 120)
        # The page area's middle: below the 34 px top bar.
        px, py = x + width // 2, y + 17 + height // 2
        deadline = time.monotonic() + 120
        while not close_to(screen.pixel(px, py), FIRST_PAGE):
            if time.monotonic() > deadline:
                raise RuntimeError(f"{book.name}: the first page never showed")
            time.sleep(0.001)
        return (time.perf_counter() - started) * 1000, marks
    finally:
        program_run.terminate()
        program_run.wait()
        if reader:
            reader.join()


def main():
    if not os.environ.get("KV_BENCH_UNDER_XVFB"):
        os.environ["KV_BENCH_UNDER_XVFB"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1200x24 -noreset",
                               sys.executable, *sys.argv])
    args = sys.argv[1:]
    steps = "--steps" in args
    args = [a for a in args if a != "--steps"]
    program = args[0] if args else str(ROOT / "build/default/app/korvelanth")
    with tempfile.TemporaryDirectory() as work:
        books = pathlib.Path(args[1]) if len(args) > 1 else pathlib.Path(work, "books")
        if len(args) <= 1:
            subprocess.run([sys.executable, str(ROOT / "bench/make_pdf_bench_books.py"), str(books)],
                           check=True)
        screen = Screen()
        times = {"book.cbz": [], "book.pdf": []}
        marks = {"book.cbz": [], "book.pdf": []}
        for run in range(RUNS):
            for name in times:
                folder = pathlib.Path(work, f"{name}-{run}")
                folder.mkdir()
                shown, made = start_to_first_page(program, books / name, folder, screen, steps)
                times[name].append(shown)
                marks[name].append(made)
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    image = statistics.median(times["book.cbz"])
    pdf = statistics.median(times["book.pdf"])
    listed = lambda values: ", ".join(f"{v:.0f}" for v in values)
    print(f"image book (CBZ): start → first page on screen, median {image:.0f} ms "
          f"({listed(times['book.cbz'])})")
    print(f"PDF: start → first page on screen, median {pdf:.0f} ms ({listed(times['book.pdf'])}); "
          f"{pdf / image:.2f} × the image book (goal ≤ {GOAL_RATIO} ×)")
    if steps:
        for name, runs in marks.items():
            names = sorted({n for made in runs for n in made},
                           key=lambda n: statistics.median(m[n] for m in runs if n in m))
            print(f"{name} marks, median ms from the start (runs that made them):")
            for n in names:
                values = [m[n] for m in runs if n in m]
                print(f"  {n:32} {statistics.median(values):7.0f} ({len(values)})")


if __name__ == "__main__":
    main()
