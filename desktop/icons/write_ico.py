"""Packs palette images into one Windows icon file, each at the colour depth given.

usage: write_ico.py OUT.ico IMAGE.png:BITS...   (BITS is 1 for two colours, 4 for sixteen)

Every pixel must be fully transparent or exactly one of the colours of its depth: black and
white, or the sixteen colours of the standard palette. Transparent pixels go into the icon's
mask. ImageMagick reads the pixels; the file itself is written here because its own icon
writer picks the colour depth by itself.
"""
import struct
import subprocess
import sys

PALETTES = {
    1: [(0, 0, 0), (255, 255, 255)],
    4: [(0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
        (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
        (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
        (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)],
}


def pixels(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                         capture_output=True).stdout
    return width, height, [raw[i:i + 4] for i in range(0, len(raw), 4)]


def packed_rows(values, width, height, bits):
    """Rows of `bits`-bit values, bottom row first, each padded to four bytes."""
    row_bytes = (width * bits + 31) // 32 * 4
    out = bytearray()
    for y in reversed(range(height)):
        row = bytearray(row_bytes)
        for x in range(width):
            bit = x * bits
            row[bit // 8] |= values[y * width + x] << (8 - bits - bit % 8)
        out += row
    return bytes(out)


def icon_image(path, bits):
    width, height, rgba = pixels(path)
    palette = PALETTES[bits]
    indices, mask = [], []
    for n, (r, g, b, a) in enumerate(rgba):
        if a == 0:
            indices.append(0)
            mask.append(1)
        elif a == 255 and (r, g, b) in palette:
            indices.append(palette.index((r, g, b)))
            mask.append(0)
        else:
            sys.exit(f"{path}: pixel {n % width},{n // width} is {(r, g, b, a)}, "
                     f"not transparent and not one of the {len(palette)} colours")
    colour_table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    xor = packed_rows(indices, width, height, bits)
    and_mask = packed_rows(mask, width, height, 1)
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, bits, 0,
                         len(xor) + len(and_mask), 0, 0, 0, 0)
    return width, height, bits, header + colour_table + xor + and_mask


def main():
    out, entries = sys.argv[1], sys.argv[2:]
    images = []
    for entry in entries:
        path, bits = entry.rsplit(":", 1)
        images.append(icon_image(path, int(bits)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    data = b""
    for width, height, bits, image in images:
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 1 << bits, 0, 1, bits,
                                 len(image), offset + len(data))
        data += image
    with open(out, "wb") as file:
        file.write(directory + data)


if __name__ == "__main__":
    main()
