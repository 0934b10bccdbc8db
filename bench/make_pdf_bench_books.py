#!/usr/bin/env python3
"""The books of the PDF benchmarks: five A4 pages of 1240 x 1754 JPEG, about
1 MB in all, once as a PDF (each page one full-page image) and once as a CBZ
of the same JPEGs. Each page is grain around its colour with a flat band in
the middle, where the benchmarks read the colour off the screen.

Usage: make_pdf_bench_books.py OUT_DIR   (writes book.pdf and book.cbz)
"""
import os
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "fixtures"))
from pdf_file import pdf_file  # noqa: E402

WIDTH, HEIGHT = 1240, 1754
PAGES = 5


def page_colour(i):
    return (20 + 40 * i, 40, 240 - 30 * i)


def jpeg(i, folder):
    path = os.path.join(folder, f"{i + 1:03d}.jpg")
    rgb = "rgb({},{},{})".format(*page_colour(i))
    band = f"rectangle 0,{HEIGHT * 35 // 100} {WIDTH - 1},{HEIGHT * 65 // 100}"
    subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", f"xc:{rgb}", "-seed", str(i + 1),
                    "-attenuate", "0.3", "+noise", "Gaussian", "-fill", rgb, "-draw", band,
                    "-quality", "85", path], check=True)
    with open(path, "rb") as f:
        return f.read()


def pdf(images, width=WIDTH, height=HEIGHT):
    """A PDF of A4 pages, each the JPEG of `images` of width x height pixels
    drawn over the whole page."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>"]
    kids = " ".join(f"{3 + 3 * i} 0 R" for i in range(len(images)))
    objects.append(f"<< /Type /Pages /Kids [{kids}] /Count {len(images)} >>".encode())
    objects[0] = objects[0].encode()
    for i, data in enumerate(images):
        content = b"q 595 0 0 842 0 0 cm /Im Do Q"
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                       f"/Resources << /XObject << /Im {5 + 3 * i} 0 R >> >> "
                       f"/Contents {4 + 3 * i} 0 R >>".encode())
        objects.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
        objects.append(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d "
                       b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode "
                       b"/Length %d >>\nstream\n%s\nendstream" % (width, height, len(data), data))
    return pdf_file(objects)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        images = [jpeg(i, folder) for i in range(PAGES)]
    with open(os.path.join(out, "book.pdf"), "wb") as f:
        f.write(pdf(images))
    with zipfile.ZipFile(os.path.join(out, "book.cbz"), "w", zipfile.ZIP_STORED) as z:
        for i, data in enumerate(images):
            z.writestr(f"{i + 1:03d}.jpg", data)


if __name__ == "__main__":
    main()
