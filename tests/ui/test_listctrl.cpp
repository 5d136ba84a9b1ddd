// The check-all list on its own: the header box follows the rows.
#include "ccheckheader.h"
#include "cmylistctrl.h"
#include "uitestsupport.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

// Tests CMyListCtrl without the dialog around it: how the box in its header and the checks of its
// rows drive each other, and which cells show a tooltip. A click on the box sets every row, and a
// change to a row's check or a new row makes the header look at the rows again. Deleting a single
// row or changing a text does not, unless the list becomes empty. Each test builds its own List,
// so no state passes between them.
class TestListCtrl : public QObject
{
    Q_OBJECT

public:
    // The home goes unused, since the rows here are plain texts with no files behind them.
    explicit TestListCtrl(UiTestHome &) {}

private:
    struct List
    {
        CMyListCtrl list;
        // Rows go in before any check is set, as the checks are given by row number.
        explicit List(int rows, const QList<int> &checked = {})
        {
            list.setColumnCount(4);
            list.setHeaderLabels({"File", "Size(KB)", "Path", "Status"});
            list.ShowHeaderCheckBox();
            list.resize(500, 300);
            list.show();
            for (int row = 0; row < rows; ++row)
                list.AppendRow({QString("book%1.azw").arg(row), "1", "/books", ""});
            for (int row : checked)
                list.SetCheck(row, true);
        }
        void ClickHeaderBox()
        {
            // A header view gets its mouse events on its viewport, and the box's rectangle is used
            // in those coordinates.
            CCheckHeader *header = list.CheckHeader();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              header->CheckBoxRect().center());
        }
        QList<int> Checks() const
        {
            QList<int> checks;
            for (int row = 0; row < list.GetItemCount(); ++row)
                checks.append(list.GetCheck(row));
            return checks;
        }
    };

private slots:
    void headerClickChecksAndUnchecksAll()
    {
        // With no rows there is nothing to check, so the click must not leave the box on.
        List empty(0);
        empty.ClickHeaderBox();
        QVERIFY(!empty.list.IsHeaderChecked());

        // A mixed start: the first click checks all three rows and does not flip them, or row 1
        // would go off.
        List some(3, {1});
        some.ClickHeaderBox();
        QCOMPARE(some.Checks(), QList<int>({1, 1, 1}));
        QVERIFY(some.list.IsHeaderChecked());
        some.ClickHeaderBox();
        QCOMPARE(some.Checks(), QList<int>({0, 0, 0}));
        QVERIFY(!some.list.IsHeaderChecked());

        // Only the box itself toggles: a click on the heading's text does not.
        const QRect box = some.list.CheckHeader()->CheckBoxRect();
        QTest::mouseClick(some.list.CheckHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(box.right() + 40, box.center().y()));
        QCOMPARE(some.Checks(), QList<int>({0, 0, 0}));
    }

    void headerFollowsRowChecks()
    {
        // Checking the last unchecked row turns the header on without any click on it.
        List list(3, {0, 1, 2});
        QVERIFY(list.list.IsHeaderChecked());
        list.list.SetCheck(1, false);
        QVERIFY(!list.list.IsHeaderChecked());
        list.list.SetCheck(1, true);
        QVERIFY(list.list.IsHeaderChecked());
        // A new row comes unchecked.
        list.list.AppendRow({"new.azw", "1", "/books", ""});
        QVERIFY(!list.list.IsHeaderChecked());
    }

    void deletionsAndTextChanges()
    {
        // All rows at once: the header goes off.
        List all(2, {0, 1});
        all.list.DeleteAllItems();
        QVERIFY(!all.list.IsHeaderChecked());

        // One at a time: no new look until the last row goes.
        List one(2, {0});
        QVERIFY(!one.list.IsHeaderChecked());
        one.list.DeleteItem(1);
        QVERIFY(!one.list.IsHeaderChecked());   // row 0 alone is checked, yet unchanged
        one.list.SetItemText(0, 3, "Finished"); // a text change does not look either
        QVERIFY(!one.list.IsHeaderChecked());
        // Changing a check is what makes the header look again. Row 0 is now the only row and is
        // checked, so the header goes on.
        one.list.SetCheck(0, false);
        one.list.SetCheck(0, true);
        QVERIFY(one.list.IsHeaderChecked());
        one.list.DeleteItem(0);
        QVERIFY(!one.list.IsHeaderChecked());
    }

    void cutTextsShowWholeAsTooltips()
    {
        List list(0);
        // Far longer than its column, so the cell has to cut it.
        const QString longName =
            QString("a-book-with-a-very-long-name-%1.azw").arg(QString(40, 'x'));
        const QString longPath = "/home/reader/" + QString(60, 'p') + "/books";
        list.list.AppendRow({longName, "1", longPath, ""});
        list.list.AppendRow({"b.azw", "1", "/books", ""});
        list.list.topLevelItem(1)->setToolTip(3, "its own tip");
        // Gives the tooltip's text for a cell, or an empty string if none shows. The old tip must
        // be gone first, or it would be read as this cell's answer; if it stays, the odd text
        // returned matches no expectation.
        const auto tipAt = [&](int row, int column) {
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
                return QString("(the last tip stayed)");
            // visualRect answers in the viewport's coordinates, so the event goes to the viewport
            // and not to the list.
            const QRect cell = list.list.visualRect(list.list.model()->index(row, column));
            QHelpEvent help(QEvent::ToolTip, cell.center(),
                            list.list.viewport()->mapToGlobal(cell.center()));
            QCoreApplication::sendEvent(list.list.viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(1, 0), QString()); // whole: no tip
        QCOMPARE(tipAt(0, 0), longName);  // cut short: the whole name
        QCOMPARE(tipAt(0, 2), longPath);
        QCOMPARE(tipAt(1, 3), QString("its own tip"));

        // Wide enough for the whole name: no tip any more.
        list.list.setColumnWidth(0, list.list.fontMetrics().horizontalAdvance(longName) + 100);
        QCOMPARE(tipAt(0, 0), QString());
    }
};

TARNWICK_UI_TEST_MAIN(TestListCtrl)
#include "test_listctrl.moc"
