#include "clinklabel.h"

#include <QFocusEvent>

void CLinkLabel::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    // The label moves its own focus between its links (the first from the front, the
    // last from behind); with none, Tab goes on to the next control as ever.
    if (event->reason() == Qt::TabFocusReason)
        focusNextPrevChild(true);
    else if (event->reason() == Qt::BacktabFocusReason)
        focusNextPrevChild(false);
}
