"""Writes the window icon's images as C++ arrays of premultiplied ARGB pixels, so that the
program shows its icon without reading or decoding an image file at start-up.

usage: write_pixels.py OUT.inc IMAGE.png...

Each image becomes `constexpr std::uint32_t` NAME[], named after its size (icon16x16), its rows
top to bottom. ImageMagick reads the pixels (write_ico.py's reader).
"""
import sys

from write_ico import pixels


def premultiplied(r, g, b, a):
    return (a << 24) | (r * a // 255 << 16) | (g * a // 255 << 8) | (b * a // 255)


def main():
    out, paths = sys.argv[1], sys.argv[2:]
    names = ", ".join(p.rsplit("/", 1)[-1] for p in paths)
    text = ["// The pixels of " + names + ",",
            "// written by write_pixels.py (make-icons.sh); do not edit.", ""]
    for path in paths:
        width, height, rgba = pixels(path)
        text.append(f"constexpr std::uint32_t icon{width}x{height}[{width} * {height}] = {{")
        values = [f"0x{premultiplied(*p):08X}," for p in rgba]
        for start in range(0, len(values), 8):
            text.append("    " + " ".join(values[start:start + 8]))
        text.append("};")
    with open(out, "w") as file:
        file.write("\n".join(text) + "\n")


main()
