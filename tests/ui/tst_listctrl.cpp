// The check-all list on its own: the header box follows the rows.
#include "ccheckheader.h"
#include "cmylistctrl.h"
#include "uitestsupport.h"

#include <QTest>

class TestListCtrl : public QObject
{
    Q_OBJECT

public:
    explicit TestListCtrl(UiTestHome &) {}

private:
    struct List
    {
        CMyListCtrl list;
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
        List empty(0);
        empty.ClickHeaderBox();
        QVERIFY(!empty.list.IsHeaderChecked());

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
        one.list.SetCheck(0, false);
        one.list.SetCheck(0, true);
        QVERIFY(one.list.IsHeaderChecked());
        one.list.DeleteItem(0);
        QVERIFY(!one.list.IsHeaderChecked());
    }
};

TARNWICK_UI_TEST_MAIN(TestListCtrl)
#include "tst_listctrl.moc"
