#!/usr/bin/env python3
"""Writes turns.cbz into OUT_DIR: a stored Zip of PAGES pages (default 200),
1400 x 2000 JPEG scans of quality 85 (about 400 KB each) drawn by ImageMagick,
eight distinct pictures repeated under their own names.

Usage: make_turn_book.py OUT_DIR [PAGES]
"""
import os
import subprocess
import sys
import tempfile
import zipfile

PICTURES = 8


def main():
    out = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        pictures = []
        for i in range(PICTURES):
            path = os.path.join(work, f"{i}.jpg")
            subprocess.run(
                ["convert", "-seed", str(i + 1), "-size", "1400x2000", "plasma:fractal",
                 "-quality", "85", path],
                check=True,
            )
            with open(path, "rb") as f:
                pictures.append(f.read())
        with zipfile.ZipFile(os.path.join(out, "turns.cbz"), "w", zipfile.ZIP_STORED) as book:
            for i in range(pages):
                book.writestr(f"{i + 1:04d}.jpg", pictures[i % PICTURES])


if __name__ == "__main__":
    main()
