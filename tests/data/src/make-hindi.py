#!/usr/bin/env python3
"""Writes hindi.html, a long generated Hindi book for the conversion benchmark: every word of
it gets a text mark, so it shows what marks cost.

usage: make-hindi.py OUTPUT_FOLDER CHAPTERS
"""
import random
import sys

WORDS = ('पुस्तकालय में हज़ारों किताबें थीं और हर किताब एक नई दुनिया छिपी राजा शाम वहाँ जाकर '
         'पढ़ता था जब तक उसकी आँखें थक नहीं जाती मंत्री ने कहा कि अच्छी से बढ़कर कोई मित्र '
         'होता नदी पत्थर लालटेन सर्दी सुबह शांत चिट्ठी खिड़की बगीचा सड़क दीपक पहाड़ गाँव पुल '
         'चाँदी बादल मैदान जहाज़ मेज़ कहानी उत्तर जंगल घड़ी बाज़ार आवाज़ काग़ज़ खेत द्वीप').split()


def sentence(rng):
    return ' '.join(rng.choice(WORDS) for _ in range(rng.randint(8, 18))) + '।'


def main():
    folder, chapters = sys.argv[1], int(sys.argv[2])
    rng = random.Random(47613)
    out = ['<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>हिन्दी नमूना</title>'
           '<style>h2 { page-break-before: always; } p { text-indent: 1.5em; }</style></head><body>']
    for chapter in range(1, chapters + 1):
        out.append('<h2 id="c%d">अध्याय %d</h2>' % (chapter, chapter))
        for _ in range(60):
            out.append('<p>%s</p>' % ' '.join(sentence(rng) for _ in range(rng.randint(2, 5))))
    out.append('</body></html>\n')
    with open('%s/hindi.html' % folder, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
