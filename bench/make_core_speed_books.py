#!/usr/bin/env python3
"""Builds the books of bench/compare_core_speed.sh that bench_books lacks,
into OUT_DIR: 20,000 small pages as a non-solid .cbr stored in page order
(ordered.cbr) and the same pages stored in shuffled order (shuffled.cbr), as
a Rar made from an unsorted folder; jpeg.cb7, a non-solid .cb7 of 200 real
JPEG pages of 1800 x 2700 (ten drawn by vips, repeated), which the host's
thumbnail job decodes; and small.cbz, a three-page book to open after
another.

Usage: make_core_speed_books.py OUT_DIR RAR 7Z
"""
import os
import random
import shutil
import subprocess
import sys
import zipfile

PAGES = 20_000


def main():
    out, rar, sevenzip = sys.argv[1:4]
    shutil.rmtree(out, ignore_errors=True)
    pages = os.path.join(out, "pages")
    os.makedirs(pages)
    rng = random.Random(24)
    names = [f"p{i:05}.jpg" for i in range(PAGES)]
    for name in names:
        with open(os.path.join(pages, name), "wb") as f:
            f.write(rng.randbytes(2_000))
    shuffled = names[:]
    rng.shuffle(shuffled)
    for book, order in [("ordered.cbr", names), ("shuffled.cbr", shuffled)]:
        listing = os.path.join(out, book + ".list")
        with open(listing, "w") as f:
            f.write("\n".join(order) + "\n")
        subprocess.run([rar, "a", "-idq", "-s-", "-m1", os.path.join(out, book), "@" + listing],
                       cwd=pages, check=True, stdout=subprocess.DEVNULL)
        os.remove(listing)
    shutil.rmtree(pages)
    jpegs = os.path.join(out, "jpegs")
    os.makedirs(jpegs)
    for i in range(10):
        noise, blurred = os.path.join(jpegs, "noise.v"), os.path.join(jpegs, "blurred.v")
        subprocess.run(["vips", "gaussnoise", noise, "1800", "2700", "--mean", "128", "--sigma",
                        "60", "--seed", str(i)], check=True)
        subprocess.run(["vips", "gaussblur", noise, blurred, "1.5"], check=True)
        subprocess.run(["vips", "jpegsave", blurred, os.path.join(jpegs, f"d{i}.jpg"), "--Q",
                        "88"], check=True)
    for i in range(200):
        shutil.copy(os.path.join(jpegs, f"d{i % 10}.jpg"), os.path.join(jpegs, f"{i:03}.jpg"))
    for i in range(10):
        os.remove(os.path.join(jpegs, f"d{i}.jpg"))
    for scratch in ("noise.v", "blurred.v"):
        os.remove(os.path.join(jpegs, scratch))
    subprocess.run([sevenzip, "a", "-bd", "-ms=off", os.path.join(out, "jpeg.cb7")]
                   + sorted(os.listdir(jpegs)), cwd=jpegs, check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(jpegs)
    with zipfile.ZipFile(os.path.join(out, "small.cbz"), "w", zipfile.ZIP_STORED) as book:
        for i in range(3):
            book.writestr(f"{i}.jpg", rng.randbytes(10_000))


if __name__ == "__main__":
    main()
