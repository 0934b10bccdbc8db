#!/usr/bin/env python3
"""Writes the books of the front-end speed benchmark into OUT_DIR, stored Zips
of plasma scans drawn by ImageMagick, four distinct pictures repeated under
their own names, and one page of each as a plain JPEG for the floor:
  page500.cbz   120 pages of 1800 x 2700, about 500 KB each (page500.jpg)
  page1100.cbz   60 pages of 1800 x 2700, about 1.1 MB each (page1100.jpg)
  grid800.cbz   800 pages of 1200 x 1800, for the thumbnail grid

Usage: make_speed_books.py OUT_DIR
"""
import os
import subprocess
import sys
import tempfile
import zipfile

PICTURES = 4
BOOKS = [
    ("page500", 120, "1800x2700", 78),
    ("page1100", 60, "1800x2700", 92),
    ("grid800", 800, "1200x1800", 70),
]


def pictures(work, name, size, quality):
    result = []
    for i in range(PICTURES):
        path = os.path.join(work, f"{name}-{i}.jpg")
        # 4:2:0 as most scans are: ImageMagick keeps full chroma from quality
        # 90 on, which would double the heavy page's size.
        subprocess.run(
            ["convert", "-seed", str(i + 1), "-size", size, "plasma:fractal",
             "-sampling-factor", "4:2:0", "-quality", str(quality), path],
            check=True,
        )
        with open(path, "rb") as f:
            result.append(f.read())
    return result


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name, pages, size, quality in BOOKS:
            drawn = pictures(work, name, size, quality)
            with open(os.path.join(out, f"{name}.jpg"), "wb") as f:
                f.write(drawn[0])
            with zipfile.ZipFile(os.path.join(out, f"{name}.cbz"), "w", zipfile.ZIP_STORED) as book:
                for i in range(pages):
                    book.writestr(f"{i + 1:04d}.jpg", drawn[i % PICTURES])


if __name__ == "__main__":
    main()
