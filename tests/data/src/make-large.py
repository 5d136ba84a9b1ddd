#!/usr/bin/env python3
"""Writes large.html, a long generated book for the conversion benchmark.

usage: make-large.py OUTPUT_FOLDER CHAPTERS
Each chapter refers to a picture large-NN.jpg, which make-books.sh draws.
"""
import random
import sys

WORDS = ('river stone lantern harbour winter morning quiet letter window garden road orchard '
         'candle mountain village bridge silver thunder meadow ship signal table story north '
         'evening forest clock sparrow market voice paper field cloud island keeper harvest').split()


def sentence(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randint(8, 18))]
    return ' '.join(words).capitalize() + '.'


def main():
    folder, chapters = sys.argv[1], int(sys.argv[2])
    rng = random.Random(47613)
    out = ['<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Large Sample</title>'
           '<style>h2 { page-break-before: always; } p { text-indent: 1.5em; }</style></head><body>']
    for chapter in range(1, chapters + 1):
        out.append('<h2 id="c%d">Chapter %d</h2>' % (chapter, chapter))
        out.append('<p><img src="large-%02d.jpg" alt="picture %d"></p>' % (chapter, chapter))
        for _ in range(130):
            out.append('<p>%s</p>' % ' '.join(sentence(rng) for _ in range(rng.randint(3, 7))))
    out.append('</body></html>\n')
    with open('%s/large.html' % folder, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
