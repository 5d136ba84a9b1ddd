#!/usr/bin/env python3
"""Writes markup.html: an old-format book set the way converted programming books are, in
<font size>, <br> and <blockquote>, with code in <pre>. Three chapters, each with sections of
one to eight lines, so that across its pages some heading falls at the foot of a page wherever
the lines break.

usage: make-markup.py OUTPUT_FOLDER
"""
import random
import sys

WORDS = ('river stone lantern harbour winter morning quiet letter window garden road orchard '
         'candle mountain village bridge silver thunder meadow ship signal table story north '
         'evening forest clock sparrow market voice paper field cloud island keeper harvest').split()


def sentence(rng):
    return ' '.join(rng.choice(WORDS) for _ in range(rng.randint(8, 18))).capitalize() + '.'


def main():
    rng = random.Random(2024)
    out = ['<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Markup Sample</title>',
           '</head><body>']
    for chapter in range(1, 4):
        out.append('<h1>Chapter %d: Markup</h1>' % chapter)
        out.append('<p><font size="3">The known sentence of chapter %d is set in font size three, '
                   'as the rest of the text is.</font></p>' % chapter)
        out.append('<p><font size="3">Lines kept apart by breaks:<br>the first line of the verse,'
                   '<br>the second line of the verse,<br>the third line of the verse.</font></p>')
        out.append('<blockquote><font size="3">%s</font></blockquote>'
                   % ' '.join(sentence(rng) for _ in range(4)))
        out.append('<pre><font size="3">error[E0308]: mismatched types in the call to '
                   'start_the_engine_with_a_long_name(first_argument, second_argument, '
                   'third_argument)\n  --> src/main.rs:4:5\n   |\n 4 |     start(1, 2, 3)\n'
                   '   |     ^^^^^ expected `u8`, found `i32`</font></pre>')
        for section in range(1, 15):
            out.append('<h2>%d.%d Section</h2>' % (chapter, section))
            lines = (section * 5 + chapter) % 8 + 1
            out.append('<p><font size="3">%s</font></p>'
                       % ' '.join(sentence(rng) for _ in range(lines)))
    out.append('<p><font size="3">The last sentence of the markup sample.</font></p>')
    out.append('</body></html>\n')
    with open(sys.argv[1] + '/markup.html', 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


main()
