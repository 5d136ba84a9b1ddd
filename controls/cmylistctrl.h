#pragma once

#include <QTreeWidget>

class CCheckHeader;

// The file list: a report-style list whose rows carry check boxes, with one
// more check box in the header over the first column. The header box shows
// checked exactly when the list has rows and all of them are checked;
// clicking it checks or unchecks every row.
class CMyListCtrl : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CMyListCtrl(QWidget *parent = nullptr);
    ~CMyListCtrl() override;

    int GetItemCount() const { return topLevelItemCount(); }
    // 1 checked, 0 unchecked, -1 no such row.
    int GetCheck(int row) const;
    void SetCheck(int row, bool check);
    QString GetItemText(int row, int column) const;
    void SetItemText(int row, int column, const QString &text);
    // Appends a row with the given column texts, unchecked; returns its index.
    int AppendRow(const QStringList &texts);
    void DeleteItem(int row);
    void DeleteAllItems();

    // Puts the check box into the header over column 0 (the columns must
    // exist by then).
    void ShowHeaderCheckBox();
    CCheckHeader *CheckHeader() const { return m_header; }
    bool IsHeaderChecked() const;

protected:
    bool viewportEvent(QEvent *event) override;

private:
    // Whether the cell's text is cut short (drawn with an ellipsis).
    bool IsTextCut(const QModelIndex &index) const;

    void OnDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                       const QList<int> &roles);
    void OnRowsInserted(const QModelIndex &parent, int first, int last);
    void OnRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void OnHeaderCheckBoxClicked();
    void SetAllChecks(bool check);
    void UpdateHeaderCheck();

    CCheckHeader *m_header = nullptr;
    bool m_settingAll = false;
};
