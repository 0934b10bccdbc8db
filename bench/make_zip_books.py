#!/usr/bin/env python3
"""Writes two 200-page books of ~1 MB pages, stored.cbz and deflated.cbz, into
--out. Pages are random-ish bytes with the low entropy of image data, so
that deflate shrinks them somewhat, as it does real JPEG and PNG pages."""

import argparse
import random
import zipfile
from pathlib import Path

# Five bits of noise per byte plus runs: deflate keeps roughly two thirds.
LOW_ENTROPY = bytes((b & 0x1F) + 0x40 for b in range(256))


def page(index, size):
    rng = random.Random(index)
    noise = rng.randbytes(size).translate(LOW_ENTROPY)
    chunks = bytearray()
    while len(chunks) < size:
        at = rng.randrange(0, size - 4096)
        chunks += noise[at:at + 4096]
        chunks += bytes([rng.randrange(256)]) * rng.randrange(64, 512)
    return b"\xff\xd8\xff\xe0" + bytes(chunks[:size - 4])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--pages", type=int, default=200)
    parser.add_argument("--page-size", type=int, default=1 << 20)
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    books = [("stored.cbz", zipfile.ZIP_STORED), ("deflated.cbz", zipfile.ZIP_DEFLATED)]
    archives = [zipfile.ZipFile(args.out / name, "w", method, compresslevel=6 if method else None)
                for name, method in books]
    for index in range(args.pages):
        data = page(index, args.page_size)
        for archive in archives:
            archive.writestr("page%03d.jpg" % (index + 1), data)
    for archive in archives:
        archive.close()


if __name__ == "__main__":
    main()
