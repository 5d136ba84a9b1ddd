#!/usr/bin/env python3
"""Writes linked.html: a book of three chapters with nested sections, cross references,
external links, a long code line, a wide table, an oversized picture and a long address.
Its body text is set in old-format <font size="2">, as some converted programming books are.

usage: make-linked.py OUTPUT_FOLDER
The picture pic-chart.png is copied beside it by make-books.sh.
"""
import random
import sys

WORDS = ('river stone lantern harbour winter morning quiet letter window garden road orchard '
         'candle mountain village bridge silver thunder meadow ship signal table story north '
         'evening forest clock sparrow market voice paper field cloud island keeper harvest').split()


def sentence(rng):
    return ' '.join(rng.choice(WORDS) for _ in range(rng.randint(8, 18))).capitalize() + '.'


def paragraphs(rng, count):
    return ['<p><font size="2">%s</font></p>' % ' '.join(sentence(rng) for _ in range(rng.randint(4, 7)))
            for _ in range(count)]


def main():
    rng = random.Random(1245)
    out = ['<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Linked Sample</title>',
           '<style>h1 { page-break-before: always; } td, th { border: 1px solid black; }</style>',
           '</head><body>']
    out.append('<h1 id="ch1">Chapter 1: Setting Out</h1>')
    out.append('<p><font size="2">Every cross reference in this book leads to its place in the PDF. '
               'See <a href="#s3-1">Section 3.1</a> for the references themselves, '
               '<a href="#fig1">Figure 1</a> for the picture and '
               '<a href="#s1-2-1">the detour</a> for a section two levels down.</font></p>')
    out += paragraphs(rng, 6)
    out.append('<h2 id="s1-1">1.1 The Harbour</h2>')
    out += paragraphs(rng, 8)
    out.append('<h2 id="s1-2">1.2 The Road North</h2>')
    out += paragraphs(rng, 5)
    out.append('<h3 id="s1-2-1">1.2.1 A Detour</h3>')
    out.append('<p><font size="2">The detour is the deepest entry of the table of contents.</font></p>')
    out += paragraphs(rng, 5)

    out.append('<h1 id="ch2">Chapter 2: Wide Things</h1>')
    out.append('<p><font size="2">None of the wide things below may make the text smaller.</font></p>')
    out.append('<pre><font size="2">int main() { return start_the_engine_with_a_long_name(first_argument, '
               'second_argument, third_argument, fourth_argument, fifth_argument, sixth_argument); }'
               '</font></pre>')
    out += paragraphs(rng, 4)
    out.append('<h2 id="s2-1">2.1 A Wide Table</h2>')
    out.append('<table width="1400"><tr>%s</tr><tr>%s</tr></table>' % (
        ''.join('<th>Column%d</th>' % i for i in range(1, 11)),
        ''.join('<td>value_number_%d_of_the_row</td>' % i for i in range(1, 11))))
    out += paragraphs(rng, 4)
    out.append('<h2 id="s2-2">2.2 A Large Picture</h2>')
    out.append('<div id="fig1"><p><img src="pic-chart.png" width="2400" height="1600" alt="chart"></p>'
               '<p><font size="2">Figure 1: a picture whose size attributes are far wider than '
               'any page.</font></p></div>')
    out.append('<p><font size="2">A long address: https://example.org/a/very/long/path/that/never/'
               'breaks/by/itself/' + 'segment' * 12 + '/end.html</font></p>')
    out += paragraphs(rng, 4)

    out.append('<h1 id="ch3">Chapter 3: Links</h1>')
    out += paragraphs(rng, 3)
    out.append('<h2 id="s3-1">3.1 Cross References</h2>')
    out.append('<p><font size="2">Back to <a href="#ch1">Chapter 1</a>, on to '
               '<a href="#s2-1">the wide table</a>, and out to '
               '<a href="https://example.org/tarnwick">the web</a>, '
               '<a href="http://example.com/plain">a plain address</a> and '
               '<a href="mailto:reader@example.org">a letter</a>.</font></p>')
    out.append('<p><font size="2">The last sentence of the linked sample.</font></p>')
    out += paragraphs(rng, 4)
    out.append('</body></html>\n')
    with open('%s/linked.html' % sys.argv[1], 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
