"""What the on-screen benchmarks share under Xvfb: single pixels read off the
X screen, keys sent through the XTest extension (in process, so no helper
program's start-up lies between the time taken and the press), and the
geometry of a window found by its name."""
import ctypes
import subprocess
import time

TOLERANCE = 12


class Screen:
    """Reads single pixels of the X screen through Xlib, into one image, and
    presses keys through XTest on the same connection."""

    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XGetSubImage.restype = ctypes.c_void_p
        self.x.XGetSubImage.argtypes = self.x.XGetImage.argtypes + [ctypes.c_void_p, ctypes.c_int,
                                                                      ctypes.c_int]
        self.x.XGetPixel.restype = ctypes.c_ulong
        self.x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(None)
        self.root = self.x.XDefaultRootWindow(self.display)
        self.image = self.x.XGetImage(self.display, self.root, 0, 0, 1, 1, 0xFFFFFFFF, 2)

    def pixel(self, px, py):
        self.x.XGetSubImage(self.display, self.root, px, py, 1, 1, 0xFFFFFFFF, 2, self.image, 0, 0)
        value = self.x.XGetPixel(self.image, 0, 0)
        return (value >> 16) & 255, (value >> 8) & 255, value & 255

    def press(self, *keys):
        """Presses `keys` (X keysym names such as "Control_L", "o") in order
        and releases them; returns the perf_counter time at which the last
        press had reached the server."""
        codes = [self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(key.encode()))
                 for key in keys]
        for code in codes:
            self.xtest.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.x.XSync(self.display, 0)
        pressed = time.perf_counter()
        for code in reversed(codes):
            self.xtest.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XFlush(self.display)
        return pressed

    def wait_for(self, px, py, colour, timeout):
        """Polls the pixel every millisecond until it shows `colour`; returns
        the perf_counter time it was first seen, or None after `timeout` s."""
        deadline = time.perf_counter() + timeout
        while True:
            if close_to(self.pixel(px, py), colour):
                return time.perf_counter()
            if time.perf_counter() > deadline:
                return None
            time.sleep(0.001)


def grab(x, y, width, height):
    """The screen's rectangle as rows of (r, g, b)."""
    ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "-crop",
                          f"{width}x{height}+{x}+{y}", "ppm:-"], capture_output=True,
                         check=True).stdout
    # P6 header: magic, width, height, maximum, each ended by white space.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        end = at
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end
    pixels = ppm[at + 1:]
    w, h = int(fields[1]), int(fields[2])
    return [[tuple(pixels[(row * w + col) * 3:(row * w + col) * 3 + 3]) for col in range(w)]
            for row in range(h)]


def close_to(got, wanted):
    return all(abs(g - w) <= TOLERANCE for g, w in zip(got, wanted))


def window_geometry(name, timeout):
    """(id, x, y, width, height) of the newest visible window whose name
    matches the regular expression `name`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                               capture_output=True, text=True).stdout.split()
        if found:
            info = subprocess.run(["xwininfo", "-id", found[-1]], capture_output=True,
                                  text=True).stdout
            values = {}
            for line in info.splitlines():
                key, _, value = line.strip().partition(":")
                values[key] = value.strip()
            return (found[-1], int(values["Absolute upper-left X"]),
                    int(values["Absolute upper-left Y"]), int(values["Width"]),
                    int(values["Height"]))
        time.sleep(0.005)
    raise RuntimeError(f"no window named {name} appeared")


def focus(window):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False,
                   capture_output=True)
