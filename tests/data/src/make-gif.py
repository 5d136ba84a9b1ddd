#!/usr/bin/env python3
"""Writes a GIF whose header claims the given size but whose one frame is a single pixel.

A reader that trusts the header sets aside memory for the whole claim: 20000 x 20000 is
1.6 GB of pixels from a file of a few dozen bytes. Small sizes make ordinary, valid pictures
(a 1x1 frame on a larger canvas is allowed).

usage: make-gif.py WIDTH HEIGHT OUTPUT.gif
"""
import struct
import sys


def main():
    width, height, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    gif = b'GIF89a' + struct.pack('<HHBBB', width, height, 0x80, 0, 0)
    gif += b'\x20\x50\xc0\xff\xff\xff'  # two colours: blue, white
    gif += b'\x2c' + struct.pack('<HHHHB', 0, 0, 1, 1, 0)  # one pixel at the corner
    gif += b'\x02\x02\x44\x01\x00'  # LZW: clear, colour 0, end
    gif += b'\x3b'
    open(path, 'wb').write(gif)


if __name__ == '__main__':
    main()
