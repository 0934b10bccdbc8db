#!/usr/bin/env python3
"""Builds the books of bench/compare_reading.sh into OUT_DIR:
pages200.cbz and pages10000.cbz (stored, 10 KB pages), volumes.cbz (four
stored 50 MB volumes, stored) and solid1g.cb7 (1,000 pages of 1 MB, solid).

Usage: make_reading_books.py OUT_DIR 7Z
"""
import os
import random
import shutil
import subprocess
import sys
import zipfile


def noise(rng, size):
    return rng.randbytes(size)


def main():
    out, sevenzip = sys.argv[1:3]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    rng = random.Random(9)
    small = [noise(rng, 10_000) for _ in range(50)]
    for count in (200, 10_000):
        with zipfile.ZipFile(os.path.join(out, f"pages{count}.cbz"), "w", zipfile.ZIP_STORED) as book:
            for i in range(count):
                book.writestr(f"page{i:05}.jpg", small[i % len(small)])
    page_bytes = [noise(rng, 1_000_000) for _ in range(50)]
    with zipfile.ZipFile(os.path.join(out, "volumes.cbz"), "w", zipfile.ZIP_STORED) as book:
        for v in range(1, 5):
            volume = os.path.join(out, f"vol{v}.cbz")
            with zipfile.ZipFile(volume, "w", zipfile.ZIP_STORED) as inner:
                for i, data in enumerate(page_bytes):
                    inner.writestr(f"{i:03}.jpg", data)
            book.write(volume, f"vol{v}.cbz")
            os.remove(volume)
    solid = os.path.join(out, "solid_pages")
    os.makedirs(solid)
    for i in range(1000):
        with open(os.path.join(solid, f"{i:04}.jpg"), "wb") as f:
            f.write(page_bytes[i % 50][: 900_000] + noise(rng, 100_000))
    subprocess.run([sevenzip, "a", "-bd", "-ms=on", "-mx1", os.path.join(out, "solid1g.cb7"), "."],
                   cwd=solid, check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(solid)


if __name__ == "__main__":
    main()
