#pragma once

#include <QHeaderView>

// A list header with a check box in its first section. The box only shows a
// state and reports clicks; the list decides what the state is.
class CCheckHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit CCheckHeader(QWidget *parent = nullptr);

    // The owner turns the box on once the columns exist.
    void SetCheckBoxShown(bool shown);
    bool IsChecked() const { return m_checked; }
    void SetChecked(bool checked);
    // Where the box is drawn, in viewport coordinates.
    QRect CheckBoxRect() const;

signals:
    void CheckBoxClicked();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect CheckBoxRectIn(const QRect &sectionRect) const;

    bool m_shown = false;
    bool m_checked = false;
};
