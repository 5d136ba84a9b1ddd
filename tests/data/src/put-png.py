#!/usr/bin/env python3
"""Swaps one GIF record of a MOBI file for a PNG.

calibre turns every PNG into GIF when it writes an old-format book, but old books in the wild
do carry PNG pictures, so the test book needs one. The record to replace is found by the
GIF's size in pixels.

usage: put-png.py book.mobi picture.png WIDTH HEIGHT
"""
import struct
import sys


def main():
    book_path, png_path, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    book = open(book_path, 'rb').read()
    png = open(png_path, 'rb').read()
    count = struct.unpack_from('>H', book, 76)[0]
    entries = [struct.unpack_from('>I4s', book, 78 + 8 * i) for i in range(count)]
    offsets = [e[0] for e in entries] + [len(book)]
    records = [book[offsets[i]:offsets[i + 1]] for i in range(count)]
    matches = [i for i, r in enumerate(records)
               if r[:6] in (b'GIF87a', b'GIF89a') and struct.unpack_from('<HH', r, 6) == (width, height)]
    if len(matches) != 1:
        sys.exit('put-png.py: expected one %dx%d GIF record, found %d' % (width, height, len(matches)))
    records[matches[0]] = png
    head = bytearray(book[:offsets[0]])
    position = offsets[0]
    for i, (_, attributes) in enumerate(entries):
        struct.pack_into('>I4s', head, 78 + 8 * i, position, attributes)
        position += len(records[i])
    open(book_path, 'wb').write(bytes(head) + b''.join(records))


if __name__ == '__main__':
    main()
