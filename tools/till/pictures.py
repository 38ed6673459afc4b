"""Small PNG pictures for receipts: the tests' and the demo's logos, written with zlib alone."""
import struct
import zlib


def _chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def png_header(width, height):
    """A PNG's signature and header claiming an 8-bit grey `width` × `height`, and no more."""
    return b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0,
                                                               0, 0))


def png_claiming(width, height):
    """A PNG whose header claims `width` × `height` but whose data holds a few bytes only."""
    return png_header(width, height) + _chunk(b"IDAT", zlib.compress(bytes(100))) + \
        _chunk(b"IEND", b"")


def png(width, height, level):
    """An 8-bit grey PNG; `level(x, y)` is each pixel's grey, 0 black to 255 white."""
    rows = b"".join(b"\0" + bytes(level(x, y) for x in range(width)) for y in range(height))
    return png_header(width, height) + _chunk(b"IDAT", zlib.compress(rows)) + _chunk(b"IEND", b"")


def solid(width, height, level=0):
    """An 8-bit grey PNG of one level, made quickly however large."""
    rows = (b"\0" + bytes([level]) * width) * height
    return png_header(width, height) + _chunk(b"IDAT", zlib.compress(rows)) + _chunk(b"IEND", b"")


def checkerboard(width, height, square=8):
    """A black-and-white logo of squares, the top left one black."""
    return png(width, height, lambda x, y: 0 if (x // square + y // square) % 2 == 0 else 255)


def checkerboard_dots(width, height, square=8):
    """The dots the printer burns for `checkerboard`: one bool per dot, row by row."""
    return [[(x // square + y // square) % 2 == 0 for x in range(width)] for y in range(height)]
