#!/usr/bin/env python3
"""Writes the books of the nested-archive benchmark into OUT_DIR: drawn comic
pages (make_comic_pages.py) in solid archives, each on its own and stored in
a .cbz as the book's one inner archive:
  solid.7z     120 pages, one solid block    in7z.cbz   holding it as vol1.7z
  solid.rar     60 pages, solid              inrar.cbz  holding it as vol1.rar
  small.cbz      2 pages, opened after the others for the memory figure
The pages are kept in OUT_DIR/pages and reused by a later run.

Usage: make_nested_books.py OUT_DIR 7Z RAR
"""
import multiprocessing
import os
import subprocess
import sys
import zipfile

from make_comic_pages import draw_page

SEVEN_ZIP_PAGES = 120
RAR_PAGES = 60


def write_page(job):
    path, number = job
    if not os.path.exists(path):
        draw_page(number).save(path + ".part", format="JPEG", quality=86, subsampling=2)
        os.replace(path + ".part", path)


def main():
    out, seven_zip, rar = sys.argv[1:4]
    pages = os.path.join(out, "pages")
    os.makedirs(pages, exist_ok=True)
    names = [f"{n:04d}.jpg" for n in range(1, SEVEN_ZIP_PAGES + 1)]
    with multiprocessing.Pool(3) as pool:
        pool.map(write_page, [(os.path.join(pages, name), n + 1) for n, name in enumerate(names)])
    for book in ["solid.7z", "solid.rar", "in7z.cbz", "inrar.cbz", "small.cbz"]:
        if os.path.exists(os.path.join(out, book)):
            os.remove(os.path.join(out, book))
    subprocess.run([seven_zip, "a", "-bd", "-ms=on", os.path.join(out, "solid.7z")] + names,
                   cwd=pages, check=True, stdout=subprocess.DEVNULL)
    subprocess.run([rar, "a", "-idq", "-s", os.path.join(out, "solid.rar")] + names[:RAR_PAGES],
                   cwd=pages, check=True, stdout=subprocess.DEVNULL)
    for book, inner, outer in [("in7z.cbz", "solid.7z", "vol1.7z"),
                               ("inrar.cbz", "solid.rar", "vol1.rar")]:
        with zipfile.ZipFile(os.path.join(out, book), "w", zipfile.ZIP_STORED) as archive:
            archive.write(os.path.join(out, inner), outer)
    with zipfile.ZipFile(os.path.join(out, "small.cbz"), "w", zipfile.ZIP_STORED) as archive:
        for name in names[:2]:
            archive.write(os.path.join(pages, name), name)


if __name__ == "__main__":
    main()
