#pragma once

#include <QRawFont>
#include <QString>

class QColor;
class QPainter;
class QPointF;
class QRectF;

// A font read straight from its file, so that the pictures' text does not
// depend on which fonts the machine has or which one fontconfig picks.
class LabelFont
{
public:
    bool Load(const QString &fileName);

    qreal Width(const QString &text, qreal pixelSize) const;
    qreal CapHeight(qreal pixelSize) const;
    // The largest size up to `preferred` at which the text fits `width`.
    qreal Fit(const QString &text, qreal preferred, qreal width) const;
    // One line, its left end at the baseline point.
    void Draw(QPainter &painter, const QPointF &baseline, const QString &text, qreal pixelSize,
              const QColor &colour) const;
    // One line centred in the box, centred on its capital letters' height.
    void DrawCentred(QPainter &painter, const QRectF &box, const QString &text, qreal pixelSize,
                     const QColor &colour) const;
    // Words wrapped onto centred lines from the box's top; returns the height used.
    qreal DrawWrapped(QPainter &painter, const QRectF &box, const QString &text, qreal pixelSize,
                      qreal lineHeight, const QColor &colour) const;

private:
    QRawFont AtSize(qreal pixelSize) const;

    QRawFont m_font;
};
