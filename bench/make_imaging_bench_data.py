#!/usr/bin/env python3
"""Writes the imaging benchmark pages with ImageMagick: JPEG pages of
1800 x 2700 and 3000 x 4500, a PNG page of 1800 x 2700, a folder holding the
1800 x 2700 JPEG alone (for resized pages) and a stored Zip book of 200 JPEG
pages of 1800 x 2700 (ten different pages repeated) for the thumbnail job.
Usage: make_imaging_bench_data.py OUT_DIR
"""
import os
import shutil
import subprocess
import sys
import zipfile


def page(path, size, seed, quality=None):
    args = ["convert", "-seed", str(seed), "-size", size, "plasma:fractal", "-blur", "0x1"]
    if quality:
        args += ["-quality", str(quality)]
    subprocess.run(args + [path], check=True)


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "resize"))
    page(os.path.join(out, "p1800.jpg"), "1800x2700", 1, 90)
    page(os.path.join(out, "p3000.jpg"), "3000x4500", 2, 90)
    page(os.path.join(out, "p1800.png"), "1800x2700", 3)
    shutil.copy(os.path.join(out, "p1800.jpg"), os.path.join(out, "resize", "p1800.jpg"))
    pages = []
    for i in range(10):
        path = os.path.join(out, f"job{i}.jpg")
        page(path, "1800x2700", 10 + i, 90)
        with open(path, "rb") as f:
            pages.append(f.read())
        os.remove(path)
    with zipfile.ZipFile(os.path.join(out, "job200.cbz"), "w", zipfile.ZIP_STORED) as book:
        for i in range(200):
            book.writestr(f"{i:03d}.jpg", pages[i % 10])


if __name__ == "__main__":
    main()
