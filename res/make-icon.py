#!/usr/bin/env python3
"""Draws the program's icon (128.png): a blue book with a red PDF band."""
import struct
import zlib

SIZE = 64


def pixel(x, y):
    # Rounded book body, a spine, a page edge and a red band.
    if not (8 <= x < 56 and 4 <= y < 60):
        return (0, 0, 0, 0)
    if (x in (8, 55) and y in (4, 59)):
        return (0, 0, 0, 0)
    if x < 14:
        return (40, 90, 150, 255)
    if y >= 54:
        return (245, 245, 240, 255)
    if 28 <= y < 40:
        return (200, 40, 40, 255)
    return (87, 150, 195, 255)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open("128.png", "wb") as out:
    out.write(png)
