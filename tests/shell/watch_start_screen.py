#!/usr/bin/env python3
"""Watches the screen while the program starts with a book, until the book's
first page shows, and fails if any frame before it shows the start screen.

Grabs the whole X screen again and again (each grab takes a few
milliseconds), so a start screen shown for a few frames is seen. The start
screen is told by its button, a few thousand pixels of the accent colour; the
page by many pixels of its colour. Prints "watching" once the first frame is
taken, so that the caller may start the program then.

Usage: watch_start_screen.py "R G B"   (the colour of the book's first page)
"""
import ctypes
import sys
import time

from x11_display import open_display

Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF
LSB_FIRST = 0
# The start screen's button is 160 x 40 pixels of the accent colour; the
# progress pill's fill, the only other accent before the page, is at most
# 140 x 6.
ACCENT = (175, 242, 167)
START_SCREEN_PIXELS = 2000
PAGE_PIXELS = 10000
TIMEOUT_S = 120


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


def pixel_bytes(rgb):
    """A pixel as a 32-bit little-endian TrueColor image holds it."""
    return bytes(reversed(rgb))


def main():
    page = tuple(int(c) for c in sys.argv[1].split())
    x11, display = open_display("watch_start_screen")
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]

    root = x11.XDefaultRootWindow(display)
    screen = x11.XDefaultScreen(display)
    width, height = x11.XDisplayWidth(display, screen), x11.XDisplayHeight(display, screen)
    accent, page_pixel = pixel_bytes(ACCENT), pixel_bytes(page)

    started = time.monotonic()
    frames = 0
    while time.monotonic() - started < TIMEOUT_S:
        image = x11.XGetImage(display, root, 0, 0, width, height, ALL_PLANES, Z_PIXMAP)
        if not image:
            sys.exit("watch_start_screen: cannot read the screen")
        contents = image.contents
        if contents.bits_per_pixel != 32 or contents.byte_order != LSB_FIRST:
            sys.exit(f"watch_start_screen: {contents.bits_per_pixel} bits a pixel, "
                     f"byte order {contents.byte_order}")
        data = ctypes.string_at(contents.data, contents.bytes_per_line * contents.height)
        x11.XFree(contents.data)
        x11.XFree(image)
        frames += 1
        if frames == 1:
            print("watching", flush=True)
        elapsed = time.monotonic() - started
        if data.count(accent) >= START_SCREEN_PIXELS:
            sys.exit(f"watch_start_screen: the start screen at {elapsed:.3f} s, frame {frames}")
        if data.count(page_pixel) >= PAGE_PIXELS:
            print(f"the page at {elapsed:.3f} s after {frames} frames, none with the start screen")
            return
    sys.exit(f"watch_start_screen: no page within {TIMEOUT_S} s ({frames} frames)")


if __name__ == "__main__":
    main()
