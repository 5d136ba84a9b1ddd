#!/usr/bin/env python3
"""Gives the entries of an old-format book's table of contents their levels.

calibre writes the index of an old-format (MOBI 6) book's table of contents flat, every entry
at level 0, where books made by other tools nest it. This sets each entry's level (its
hierarchy tag, 4) in place; the value takes one byte either way, so nothing moves.

usage: nest-ncx.py book.mobi LEVEL...     (one level per entry, in index order, 0 at the top)
"""
import struct
import sys


def forward_value(data, pos):
    """A forward-encoded variable-width integer: (value, position after it)."""
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = value << 7 | (byte & 0x7F)
        if byte & 0x80:
            return value, pos


def main():
    path, levels = sys.argv[1], [int(level) for level in sys.argv[2:]]
    book = bytearray(open(path, 'rb').read())
    count = struct.unpack_from('>H', book, 76)[0]
    offsets = [struct.unpack_from('>I', book, 78 + 8 * i)[0] for i in range(count)] + [len(book)]
    record0 = offsets[0]
    ncx = struct.unpack_from('>I', book, record0 + 244)[0]
    head = offsets[ncx]
    header_length = struct.unpack_from('>I', book, head + 4)[0]
    tagx = head + header_length
    if book[tagx:tagx + 4] != b'TAGX':
        sys.exit('nest-ncx.py: no TAGX in the contents index')
    tagx_length, control_bytes = struct.unpack_from('>II', book, tagx + 4)
    tags = [tuple(book[p:p + 4]) for p in range(tagx + 12, tagx + tagx_length, 4)]
    records = struct.unpack_from('>I', book, head + 24)[0]
    entry = 0
    for record in range(ncx + 1, ncx + 1 + records):
        start = offsets[record]
        idxt, entries = struct.unpack_from('>II', book, start + 20)
        for i in range(entries):
            pos = start + struct.unpack_from('>H', book, start + idxt + 4 + 2 * i)[0]
            pos += 1 + book[pos]  # the label
            control = book[pos]
            pos += control_bytes
            for tag, per_entry, mask, end in tags:
                if end:
                    continue
                if mask not in (1, 2, 4, 8, 16, 32, 64, 128):
                    sys.exit('nest-ncx.py: tags of several bits are not handled')
                for _ in range(per_entry if control & mask else 0):
                    before = pos
                    _, pos = forward_value(book, pos)
                    if tag == 4:
                        if pos - before != 1 or levels[entry] > 127:
                            sys.exit('nest-ncx.py: a level takes one byte')
                        book[before] = 0x80 | levels[entry]
            entry += 1
    if entry != len(levels):
        sys.exit('nest-ncx.py: the index has %d entries, %d levels given' % (entry, len(levels)))
    open(path, 'wb').write(bytes(book))


if __name__ == '__main__':
    main()
