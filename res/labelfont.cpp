/*
 * Measures and draws text with one font loaded from a file. Load has to succeed before anything is
 * measured or drawn; after that each call takes a copy of the font at the size it needs. Measuring
 * and drawing both go through Shape, so a width matches the advances used on screen. DrawWrapped
 * builds on DrawCentred, which in turn builds on Draw.
 */
#include "labelfont.h"

#include <QGlyphRun>
#include <QPainter>
#include <QStringList>
#include <numeric>

namespace {

struct Shaped
{
    QList<quint32> glyphs;
    QList<QPointF> advances;
};

// The two lists run in parallel, one advance for each glyph, and the advances hold only for the
// font's current pixel size.
Shaped Shape(const QRawFont &font, const QString &text)
{
    Shaped shaped;
    shaped.glyphs = font.glyphIndexesForString(text);
    shaped.advances = font.advancesForGlyphIndexes(shaped.glyphs);
    return shaped;
}

} // namespace

bool LabelFont::Load(const QString &fileName)
{
    // Unhinted outlines: the same shapes at every size and on every machine.
    m_font = QRawFont(fileName, 12, QFont::PreferNoHinting);
    return m_font.isValid();
}

// Works on a copy, so m_font keeps the size it was loaded with and the const methods leave no
// trace.
QRawFont LabelFont::AtSize(qreal pixelSize) const
{
    QRawFont font = m_font;
    font.setPixelSize(pixelSize);
    return font;
}

qreal LabelFont::Width(const QString &text, qreal pixelSize) const
{
    const Shaped shaped = Shape(AtSize(pixelSize), text);
    return std::accumulate(shaped.advances.begin(), shaped.advances.end(), 0.0,
                           [](qreal sum, const QPointF &advance) { return sum + advance.x(); });
}

qreal LabelFont::CapHeight(qreal pixelSize) const
{
    return AtSize(pixelSize).capHeight();
}

qreal LabelFont::Fit(const QString &text, qreal preferred, qreal width) const
{
    qreal size = preferred;
    // Goes down in half pixels, 13, 12.5, 12 and so on, and gives up at 6 even when the text is
    // still too wide. A result of 6 or less therefore does not prove that the text fits.
    while (size > 6 && Width(text, size) > width)
        size -= 0.5;
    return size;
}

void LabelFont::Draw(QPainter &painter, const QPointF &baseline, const QString &text,
                     qreal pixelSize, const QColor &colour) const
{
    const QRawFont font = AtSize(pixelSize);
    const Shaped shaped = Shape(font, text);
    QList<QPointF> positions;
    positions.reserve(shaped.advances.size());
    QPointF pen;
    for (const QPointF &advance : shaped.advances) {
        // Each glyph is placed before its own advance is added: advances of 5, 6 and 4 give x
        // positions 0, 5 and 11, relative to the baseline point.
        positions.append(pen);
        pen += advance;
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(shaped.glyphs);
    run.setPositions(positions);
    painter.save();
    painter.setPen(colour);
    painter.drawGlyphRun(baseline, run);
    painter.restore();
}

void LabelFont::DrawCentred(QPainter &painter, const QRectF &box, const QString &text,
                            qreal pixelSize, const QColor &colour) const
{
    const qreal width = Width(text, pixelSize);
    // With a capital height of 10 and the box's centre at y = 20, the baseline is at 25 and the
    // capitals fill 15 to 25. Text wider than the box sticks out equally on both sides.
    const QPointF baseline(box.center().x() - width / 2,
                           box.center().y() + CapHeight(pixelSize) / 2);
    Draw(painter, baseline, text, pixelSize, colour);
}

qreal LabelFont::DrawWrapped(QPainter &painter, const QRectF &box, const QString &text,
                             qreal pixelSize, qreal lineHeight, const QColor &colour) const
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The test for an empty line lets a word wider than the box stand on a line of its own;
        // without it an empty line would be added before such a first word.
        if (!line.isEmpty() && Width(longer, pixelSize) > box.width()) {
            lines.append(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    qreal top = box.top();
    for (const QString &lineText : lines) {
        DrawCentred(painter, QRectF(box.left(), top, box.width(), lineHeight), lineText, pixelSize,
                    colour);
        top += lineHeight;
    }
    // Lines times lineHeight, so 78 for three lines of 26 and 0 for empty text. The box's height
    // is not checked, and long text runs on below it.
    return top - box.top();
}
