#!/usr/bin/env python3
"""Writes a small old-format book whose text and metadata are in CP1252.

calibre always writes UTF-8, yet many old books are CP1252, so this one is put together by
hand: a PalmDOC/MOBI 6 header, an EXTH block with title and author, and uncompressed text.

usage: make-cp1252.py SOURCE.html OUTPUT.azw
"""
import struct
import sys

TITLE = 'Caf\u00e9 \u201cCP1252\u201d Sample'
AUTHOR = 'Ren\u00e9e W\u00fcrth'
RECORD_SIZE = 4096


def exth(records):
    body = b''.join(struct.pack('>II', kind, len(data) + 8) + data for kind, data in records)
    block = b'EXTH' + struct.pack('>II', 12 + len(body), len(records)) + body
    return block + b'\0' * (-len(block) % 4)


def main():
    text = open(sys.argv[1], encoding='utf-8').read().encode('cp1252')
    chunks = [text[i:i + RECORD_SIZE] for i in range(0, len(text), RECORD_SIZE)]
    title = TITLE.encode('cp1252')
    extra = exth([(100, AUTHOR.encode('cp1252')), (503, title)])

    palmdoc = struct.pack('>HHIHHHH', 1, 0, len(text), len(chunks), RECORD_SIZE, 0, 0)
    mobi = bytearray(232)
    mobi[0:4] = b'MOBI'
    struct.pack_into('>IIIII', mobi, 4, 232, 2, 1252, 0x5EED1252, 6)
    for offset in range(24, 64, 4):  # dictionary and spare indexes: none
        struct.pack_into('>I', mobi, offset, 0xFFFFFFFF)
    name_offset = 16 + 232 + len(extra)
    struct.pack_into('>IIIIIIII', mobi, 64, len(chunks) + 1, name_offset, len(title), 9, 0, 0, 6,
                     0xFFFFFFFF)
    struct.pack_into('>I', mobi, 112, 0x40)  # has EXTH
    struct.pack_into('>IIIII', mobi, 148, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0)  # no DRM
    struct.pack_into('>HHI', mobi, 176, 1, len(chunks), 1)
    struct.pack_into('>IIII', mobi, 184, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0)
    struct.pack_into('>I', mobi, 208, 0xFFFFFFFF)
    struct.pack_into('>I', mobi, 220, 0xFFFFFFFF)
    struct.pack_into('>I', mobi, 224, 0)  # no trailing entries after text records
    struct.pack_into('>I', mobi, 228, 0xFFFFFFFF)  # no index
    record0 = palmdoc + bytes(mobi) + extra + title + b'\0\0'
    record0 += b'\0' * (-len(record0) % 4)

    records = [record0] + chunks + [b'\xe9\x8e\r\n']
    header = bytearray(78)
    header[0:32] = b'CP1252_Sample'.ljust(32, b'\0')
    header[60:68] = b'BOOKMOBI'
    struct.pack_into('>IIH', header, 68, 0, 0, len(records))
    offset = 78 + 8 * len(records) + 2
    entries = b''
    for i, record in enumerate(records):
        entries += struct.pack('>II', offset, 2 * i)
        offset += len(record)
    with open(sys.argv[2], 'wb') as out:
        out.write(bytes(header) + entries + b'\0\0' + b''.join(records))


if __name__ == '__main__':
    main()
