"""Opens the X display through libX11 for the desktop smoke test's helpers,
which have no window manager or toolkit under Xvfb to act for them."""
import ctypes
import ctypes.util
import sys


def open_display(program):
    """libX11, with XOpenDisplay declared, and the display of $DISPLAY; exits
    with a message naming `program` when there is none."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit(f"{program}: cannot open the display")
    return x11, display
