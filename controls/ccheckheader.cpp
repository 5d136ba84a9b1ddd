/*
 * Paints a check box over the first section of a horizontal header and turns left presses on it
 * into a signal. Painting and hit testing both take the box's place from CheckBoxRectIn, so they
 * agree. A press leaves m_checked alone; the receiver of the signal has to call SetChecked, which
 * repaints on a change.
 */
#include "ccheckheader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

CCheckHeader::CCheckHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(false);
}

void CCheckHeader::SetCheckBoxShown(bool shown)
{
    m_shown = shown;
    viewport()->update();
}

void CCheckHeader::SetChecked(bool checked)
{
    if (m_checked == checked)
        return;
    m_checked = checked;
    viewport()->update();
}

QRect CCheckHeader::CheckBoxRectIn(const QRect &sectionRect) const
{
    // The list gives section 0 a blank icon of this size, so the heading's
    // text starts after the box.
    const int extent = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // Centred vertically: with a height of 24 and an extent of 16 the top is 11 - 8 + 1 = 4,
    // leaving 4 pixels above and below.
    return QRect(sectionRect.left() + margin, sectionRect.center().y() - extent / 2 + 1, extent,
                 extent);
}

QRect CCheckHeader::CheckBoxRect() const
{
    // The viewport position follows horizontal scrolling, as mouse positions do.
    const int x = sectionViewportPosition(0);
    return CheckBoxRectIn(QRect(x, 0, sectionSize(0), height()));
}

void CCheckHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!m_shown || logicalIndex != 0)
        return;
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = CheckBoxRectIn(rect);
    option.state |= m_checked ? QStyle::State_On : QStyle::State_Off;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, this);
}

void CCheckHeader::mousePressEvent(QMouseEvent *event)
{
    if (m_shown && event->button() == Qt::LeftButton &&
        CheckBoxRect().contains(event->position().toPoint())) {
        emit CheckBoxClicked();
        // The base class does not see this press, so it starts no section click or resize.
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}
