#!/usr/bin/env python3
"""Writes the books the open benchmarks use into OUT_DIR:
pages1000.cbz (stored, 1,000 pages), folder2000/ (2,000 images in one folder),
tree2000/ (2,000 images in 40 folders) and solid200.cb7 (200 pages, solid).
Usage: make_book_bench_data.py OUT_DIR 7Z
"""
import os
import random
import shutil
import subprocess
import sys
import zipfile


def page_bytes(rng, size):
    # Image-like: runs of similar bytes, so compression works somewhat.
    out = bytearray()
    while len(out) < size:
        out += bytes([rng.randrange(256)]) * rng.randrange(1, 24)
    return bytes(out[:size])


def main():
    out_dir, seven_zip = sys.argv[1:3]
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    rng = random.Random(7)

    with zipfile.ZipFile(os.path.join(out_dir, "pages1000.cbz"), "w", zipfile.ZIP_STORED) as book:
        for i in range(1, 1001):
            book.writestr(f"page{i}.jpg", page_bytes(rng, 20_000))

    small = page_bytes(rng, 2_000)
    flat = os.path.join(out_dir, "folder2000")
    os.makedirs(flat)
    for i in range(1, 2001):
        with open(os.path.join(flat, f"{i}.jpg"), "wb") as f:
            f.write(small)
    for d in range(1, 41):
        sub = os.path.join(out_dir, "tree2000", f"chapter{d}")
        os.makedirs(sub)
        for i in range(1, 51):
            with open(os.path.join(sub, f"{i}.jpg"), "wb") as f:
                f.write(small)

    pages = os.path.join(out_dir, "solid_pages")
    os.makedirs(pages)
    for i in range(1, 201):
        with open(os.path.join(pages, f"{i:03}.jpg"), "wb") as f:
            f.write(page_bytes(rng, 200_000))
    subprocess.run([seven_zip, "a", "-bd", "-ms=on", os.path.join(out_dir, "solid200.cb7"), "."],
                   cwd=pages, check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(pages)


if __name__ == "__main__":
    main()
