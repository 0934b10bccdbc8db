#!/usr/bin/env python3
"""Writes a one-page PDF whose page is a single JPEG, as a scanner makes them:
200 x 300 pt, the JPEG 200 x 300 px with its upper half TOP and its lower
half BOTTOM (ImageMagick's convert draws it).

Usage: make_scan_pdf.py OUT.pdf "R,G,B" "R,G,B"
"""
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "fixtures"))
from pdf_file import pdf_file  # noqa: E402

WIDTH, HEIGHT = 200, 300


def jpeg(top, bottom):
    return subprocess.run(
        ["convert", "-size", f"{WIDTH}x{HEIGHT}", f"xc:rgb({top})", "-fill", f"rgb({bottom})",
         "-draw", f"rectangle 0,{HEIGHT // 2} {WIDTH - 1},{HEIGHT - 1}", "-quality", "92",
         "jpeg:-"], check=True, capture_output=True).stdout


def pdf(image):
    content = f"q {WIDTH} 0 0 {HEIGHT} 0 0 cm /Im Do Q".encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] "
        b"/Resources << /XObject << /Im 5 0 R >> >> /Contents 4 0 R >>" % (WIDTH, HEIGHT),
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
        b"/BitsPerComponent 8 /Filter /DCTDecode /Length %d >>\nstream\n%s\nendstream"
        % (WIDTH, HEIGHT, len(image), image),
    ]
    return pdf_file(objects)


def main():
    out, top, bottom = sys.argv[1:4]
    with open(out, "wb") as f:
        f.write(pdf(jpeg(top, bottom)))


if __name__ == "__main__":
    main()
