#!/usr/bin/env python3
"""Builds the benchmark books: 200 pages of about 1 MB each, packed as solid
and non-solid .cbr and .cb7.

Usage: make_bench_books.py OUT_DIR RAR 7Z
"""

import os
import random
import shutil
import subprocess
import sys

PAGES = 200


def page(index):
    """About 1 MB, mostly incompressible like a JPEG page, with a little slack."""
    rng = random.Random(index)
    size = 900_000 + rng.randrange(200_000)
    noisy = rng.randbytes(size * 9 // 10)
    filler = (b"%06d" % index) * ((size - len(noisy)) // 6 + 1)
    return noisy + filler[: size - len(noisy)]


def main():
    out, rar, sevenzip = sys.argv[1:4]
    if os.path.isdir(out):
        shutil.rmtree(out)
    pages = os.path.join(out, "pages")
    os.makedirs(pages)
    for i in range(PAGES):
        with open(os.path.join(pages, "page_%03d.jpg" % i), "wb") as f:
            f.write(page(i))

    def run(args):
        subprocess.run(args, cwd=pages, check=True, stdout=subprocess.DEVNULL)

    names = sorted(os.listdir(pages))
    run([rar, "a", "-idq", "-s", os.path.join(out, "solid.cbr")] + names)
    run([rar, "a", "-idq", "-s-", os.path.join(out, "plain.cbr")] + names)
    run([sevenzip, "a", "-bd", "-ms=on", os.path.join(out, "solid.cb7")] + names)
    run([sevenzip, "a", "-bd", "-ms=off", os.path.join(out, "plain.cb7")] + names)
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("%s\n%s\n" % (names[0], names[-1]))


if __name__ == "__main__":
    main()
