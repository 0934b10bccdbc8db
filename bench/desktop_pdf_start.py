#!/usr/bin/env python3
"""The desktop program's start → first page on screen, under Xvfb: a 5-page,
1 MB PDF given as the launch path against a CBZ of the same five JPEGs, the
program started afresh each time (alternating books, medians of RUNS). The
first page counts as shown when the middle of the page area has the page's
colour, read off the screen every millisecond.

Usage: bench/desktop_pdf_start.py [program, default build/default/app/korvelanth]
       [books folder with book.pdf and book.cbz, default: made in a
       temporary folder by bench/make_pdf_bench_books.py]
"""
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

from on_screen import Screen, close_to, window_geometry

ROOT = pathlib.Path(__file__).resolve().parent.parent
RUNS = 5
GOAL_RATIO = 1.3
FIRST_PAGE = (20, 40, 240)


def start_to_first_page(program, book, folder, screen):
    env = dict(os.environ)
    for name in ("APPDATA", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        place = pathlib.Path(folder, name)
        place.mkdir()
        env[name] = str(place)
    env.update(LIBGL_ALWAYS_SOFTWARE="1", WEBKIT_DISABLE_COMPOSITING_MODE="1")
    started = time.perf_counter()
    program_run = subprocess.Popen([program, str(book)], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
    try:
        _, x, y, width, height = window_geometry("^Korvelanth", 120)
        # The page area's middle: below the 34 px top bar.
        px, py = x + width // 2, y + 17 + height // 2
        deadline = time.monotonic() + 120
        while not close_to(screen.pixel(px, py), FIRST_PAGE):
            if time.monotonic() > deadline:
                raise RuntimeError(f"{book.name}: the first page never showed")
            time.sleep(0.001)
        return (time.perf_counter() - started) * 1000
    finally:
        program_run.terminate()
        program_run.wait()


def main():
    if not os.environ.get("KV_BENCH_UNDER_XVFB"):
        os.environ["KV_BENCH_UNDER_XVFB"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1200x24 -noreset",
                               sys.executable, *sys.argv])
    program = sys.argv[1] if len(sys.argv) > 1 else str(ROOT / "build/default/app/korvelanth")
    with tempfile.TemporaryDirectory() as work:
        books = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else pathlib.Path(work, "books")
        if len(sys.argv) <= 2:
            subprocess.run([sys.executable, str(ROOT / "bench/make_pdf_bench_books.py"), str(books)],
                           check=True)
        screen = Screen()
        times = {"book.cbz": [], "book.pdf": []}
        for run in range(RUNS):
            for name in times:
                folder = pathlib.Path(work, f"{name}-{run}")
                folder.mkdir()
                times[name].append(start_to_first_page(program, books / name, folder, screen))
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    image = statistics.median(times["book.cbz"])
    pdf = statistics.median(times["book.pdf"])
    listed = lambda values: ", ".join(f"{v:.0f}" for v in values)
    print(f"image book (CBZ): start → first page on screen, median {image:.0f} ms "
          f"({listed(times['book.cbz'])})")
    print(f"PDF: start → first page on screen, median {pdf:.0f} ms ({listed(times['book.pdf'])}); "
          f"{pdf / image:.2f} × the image book (goal ≤ {GOAL_RATIO} ×)")


if __name__ == "__main__":
    main()
