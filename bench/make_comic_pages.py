#!/usr/bin/env python3
"""Drawn pages like a comic's scanned pages, as JPEGs: panels with thick
borders, ink shapes and hatching, screentone fills, speech balloons with
lettering, and scan grain over it all. Every page differs (its number seeds
it), so an archive cannot store one page as a repeat of another.

Usage: make_comic_pages.py OUT_DIR COUNT [WIDTHxHEIGHT] [QUALITY]
  writes OUT_DIR/0001.jpg ... (1800x2700 at quality 86: about 1 MB each)
"""
import functools
import os
import random
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
WORDS = ("WAIT HEY NO WHAT THE NIGHT TRAIN LEFT ALREADY YOU KNEW IT WAS "
         "HIM ALL ALONG RUN DOWN THERE NOW BEHIND THE GATE").split()


@functools.lru_cache(maxsize=None)
def screentone(size, spacing, radius):
    """A dot screen the size of `size`, black dots on white."""
    tile = Image.new("L", (spacing, spacing), 255)
    ImageDraw.Draw(tile).ellipse(
        [spacing / 2 - radius, spacing / 2 - radius, spacing / 2 + radius, spacing / 2 + radius],
        fill=0)
    row = Image.new("L", (size[0], spacing), 255)
    for x in range(0, size[0], spacing):
        row.paste(tile, (x, 0))
    tone = Image.new("L", size, 255)
    for y in range(0, size[1], spacing):
        tone.paste(row, (0, y))
    return tone


def panel_boxes(rng, width, height, margin):
    """Rows of panels, each row split into one to three panels."""
    boxes = []
    y = margin
    rows = rng.randint(3, 4)
    row_heights = [rng.uniform(0.7, 1.3) for _ in range(rows)]
    usable = height - 2 * margin - (rows - 1) * margin // 2
    for share in row_heights:
        h = int(usable * share / sum(row_heights))
        cols = rng.randint(1, 3)
        col_widths = [rng.uniform(0.6, 1.4) for _ in range(cols)]
        x = margin
        usable_w = width - 2 * margin - (cols - 1) * margin // 2
        for cw in col_widths:
            w = int(usable_w * cw / sum(col_widths))
            boxes.append((x, y, x + w, y + h))
            x += w + margin // 2
        y += h + margin // 2
    return boxes


def draw_panel(rng, page, draw, box, tones, font):
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    # A screentone background in some panels, a gradient sky in others.
    if rng.random() < 0.5:
        tone = tones[rng.randrange(len(tones))].crop((0, 0, w, h))
        page.paste(tone, (x0, y0))
    elif rng.random() < 0.5:
        for row in range(0, h, 3):
            shade = int(255 - 90 * row / h)
            draw.rectangle([x0, y0 + row, x1, y0 + row + 2], fill=shade)
    # Ink shapes: figures and objects as outlined and filled forms.
    for _ in range(rng.randint(6, 14)):
        cx, cy = rng.randint(x0, x1), rng.randint(y0, y1)
        r = rng.randint(20, max(21, min(w, h) // 3))
        shape = rng.random()
        fill = rng.choice([0, 255, 255, 180, 110])
        if shape < 0.4:
            draw.ellipse([cx - r, cy - r, cx + r, cy + int(r * rng.uniform(0.5, 1.8))],
                         fill=fill, outline=0, width=rng.randint(3, 9))
        elif shape < 0.7:
            points = [(cx + rng.randint(-r, r), cy + rng.randint(-r, r)) for _ in range(5)]
            draw.polygon(points, fill=fill, outline=0)
        else:
            draw.rectangle([cx - r, cy - r // 2, cx + r, cy + r], fill=fill, outline=0,
                           width=rng.randint(3, 8))
    # Hatching and speed lines.
    for _ in range(rng.randint(20, 80)):
        sx, sy = rng.randint(x0, x1), rng.randint(y0, y1)
        length = rng.randint(30, 300)
        draw.line([sx, sy, sx + length, sy + rng.randint(-length, length) // 3], fill=0,
                  width=rng.randint(1, 4))
    # A speech balloon with lettering.
    if rng.random() < 0.8 and w > 300 and h > 240:
        bw, bh = rng.randint(260, min(520, w - 20)), rng.randint(150, min(300, h - 20))
        bx, by = rng.randint(x0 + 10, x1 - bw - 10), rng.randint(y0 + 10, y1 - bh - 10)
        draw.ellipse([bx, by, bx + bw, by + bh], fill=255, outline=0, width=5)
        lines = [" ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 3)))
                 for _ in range(rng.randint(1, 3))]
        for i, line in enumerate(lines):
            draw.text((bx + bw // 2, by + bh // 2 + (i - (len(lines) - 1) / 2) * 44), line,
                      fill=0, font=font, anchor="mm")
    draw.rectangle(box, outline=0, width=rng.randint(6, 10))


def draw_page(number, width=1800, height=2700):
    rng = random.Random(number)
    page = Image.new("L", (width, height), 250)
    draw = ImageDraw.Draw(page)
    tones = [screentone((width, height), spacing, radius)
             for spacing, radius in [(12, 3), (9, 2.5), (16, 6)]]
    font = ImageFont.truetype(FONT, 40)
    for box in panel_boxes(rng, width, height, 70):
        draw_panel(rng, page, draw, box, tones, font)
    # The scan: a slight blur of the print, paper tint and grain.
    page = page.filter(ImageFilter.GaussianBlur(1.1))
    grain = Image.effect_noise((width, height), 6)
    page = ImageChops.add(page, grain, scale=1.0, offset=-124)
    tint = Image.new("RGB", (width, height), (246, 240, 228))
    return ImageChops.multiply(page.convert("RGB"), tint)


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    width, height = (int(v) for v in (sys.argv[3] if len(sys.argv) > 3 else "1800x2700").split("x"))
    quality = int(sys.argv[4]) if len(sys.argv) > 4 else 86
    os.makedirs(out, exist_ok=True)
    for number in range(1, count + 1):
        path = os.path.join(out, f"{number:04d}.jpg")
        draw_page(number, width, height).save(path, quality=quality, subsampling=2)


if __name__ == "__main__":
    main()
