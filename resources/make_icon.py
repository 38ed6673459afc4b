#!/usr/bin/env python3
"""Draws the agent's icon (a receipt on a teal square) and writes it as a .ico file."""
import struct
import sys


def pixel(x, y, size):
    s = size / 32.0
    # Rounded teal square.
    r = 6 * s
    inside = True
    for cx, cy in ((r, r), (size - 1 - r, r), (r, size - 1 - r), (size - 1 - r, size - 1 - r)):
        if (x < r or x > size - 1 - r) and (y < r or y > size - 1 - r):
            if (x - cx) ** 2 + (y - cy) ** 2 > r * r and abs(x - cx) <= r and abs(y - cy) <= r:
                inside = False
    if not inside:
        return (0, 0, 0, 0)
    # White receipt with a torn bottom edge and three printed lines.
    left, right, top, bottom = 9 * s, 23 * s, 5 * s, 26 * s
    tooth = (int(x / (2 * s)) % 2) * s
    if left <= x <= right and top <= y <= bottom - tooth:
        for line_y in (10, 14, 18):
            if line_y * s <= y < (line_y + 1.5) * s and 11 * s <= x <= 21 * s:
                return (0x33, 0x41, 0x55, 255)
        return (255, 255, 255, 255)
    return (0x11, 0x94, 0x8B, 255)


def image(size):
    rows = []
    for y in range(size - 1, -1, -1):  # BMP rows run bottom-up
        row = b"".join(bytes((b, g, r, a)) for (r, g, b, a) in (pixel(x, y, size) for x in range(size)))
        rows.append(row)
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    and_mask = b"\x00" * (mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def main(path):
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
