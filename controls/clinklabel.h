#pragma once

#include <QLabel>

// A text with a link in it, as the window's link to the maker's web site. Reached by Tab
// (or Backtab) it puts the focus on its link at once, where it shows, rather than on
// itself, where it does not: no Tab stop goes by unseen.
class CLinkLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

protected:
    void focusInEvent(QFocusEvent *event) override;
};
