#!/usr/bin/python3
"""Writes a PNG of a window as it shows on an X display, with its frame: the window manager's
frame around it, when there is one.

usage: window_picture.py WINDOW_ID OUT.png   (DISPLAY names the display)
"""

import struct
import sys
import zlib

from Xlib import X
from Xlib import display as xdisplay


def framed(x, window):
    """The outermost window below the root that holds `window`: its frame."""
    root = x.screen().root
    while True:
        parent = window.query_tree().parent
        if parent == root or parent is None:
            return window
        window = parent


def png(width, height, rgb_rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + row for row in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    x = xdisplay.Display()
    window = framed(x, x.create_resource_object("window", int(sys.argv[1], 0)))
    # The frame's place is its place on the root, its parent.
    geometry = window.get_geometry()
    width, height = geometry.width, geometry.height
    image = x.screen().root.get_image(geometry.x, geometry.y, width, height, X.ZPixmap,
                                      0xFFFFFFFF)
    # 32 bits a pixel, blue first, as a 24-bit TrueColor display gives them.
    data = image.data
    rows = []
    for y in range(height):
        line = data[y * width * 4:(y + 1) * width * 4]
        rows.append(bytes(b for i in range(0, len(line), 4)
                          for b in (line[i + 2], line[i + 1], line[i])))
    with open(sys.argv[2], "wb") as out:
        out.write(png(width, height, rows))


if __name__ == "__main__":
    main()
