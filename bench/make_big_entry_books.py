#!/usr/bin/env python3
"""Writes the books the entry-memory benchmark reads into OUT_DIR, each with
one highly compressible page of 1,008 MiB ("page.png") and a small page
("small.png") stored before it, so a 7z read of the big page skips one entry:
big.cbz (Deflate), big.cb7 (LZMA2), and over.cb7, whose big page is one MiB
past the 1 GiB entry limit.
Usage: make_big_entry_books.py OUT_DIR 7Z
"""
import os
import shutil
import subprocess
import sys
import zipfile

MIB = 1 << 20
BIG = 1008 * MIB
OVER = 1025 * MIB
SMALL = b"small page " * 1000


def chunks(size):
    # Mostly zeros with a counter every MiB, so no two MiB are alike.
    for i in range(size // MIB):
        block = bytearray(MIB)
        block[:8] = i.to_bytes(8, "little")
        yield bytes(block)


def seven_zip_book(seven_zip, out_dir, name, size):
    path = os.path.join(out_dir, name)
    small = os.path.join(out_dir, "small.png")
    with open(small, "wb") as f:
        f.write(SMALL)
    subprocess.run([seven_zip, "a", "-bd", "-y", path, "small.png"], cwd=out_dir, check=True,
                   stdout=subprocess.DEVNULL)
    os.remove(small)
    big = subprocess.Popen([seven_zip, "a", "-bd", "-y", "-m0=LZMA2", "-mx1", "-sipage.png", path],
                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    for block in chunks(size):
        big.stdin.write(block)
    big.stdin.close()
    if big.wait() != 0:
        sys.exit("7z failed to make " + name)


def main():
    out_dir, seven_zip = sys.argv[1:3]
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    with zipfile.ZipFile(os.path.join(out_dir, "big.cbz"), "w", zipfile.ZIP_DEFLATED,
                         compresslevel=1) as book:
        book.writestr("small.png", SMALL)
        with book.open("page.png", "w") as page:
            for block in chunks(BIG):
                page.write(block)
    seven_zip_book(seven_zip, out_dir, "big.cb7", BIG)
    seven_zip_book(seven_zip, out_dir, "over.cb7", OVER)


if __name__ == "__main__":
    main()
