#include "cmylistctrl.h"

#include "ccheckheader.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// Cells as usual, but a right-aligned text (the sizes) ends a little before
// its cell does, clear of the next column's text.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (!(cell.displayAlignment & Qt::AlignRight)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
        // The cell's background all the way, then the item inside the gap.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, cell.widget);
        cell.rect.setRight(cell.rect.right() - kGap);
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight)
            size.rwidth() += kGap;
        return size;
    }

private:
    static constexpr int kGap = 6;
};

} // namespace

CMyListCtrl::CMyListCtrl(QWidget *parent) : QTreeWidget(parent)
{
    m_header = new CCheckHeader(this);
    setHeader(m_header);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    setItemDelegate(new CellDelegate(this));

    connect(model(), &QAbstractItemModel::dataChanged, this, &CMyListCtrl::OnDataChanged);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &CMyListCtrl::OnRowsInserted);
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &CMyListCtrl::OnRowsAboutToBeRemoved);
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_header->SetChecked(false); });
    connect(m_header, &CCheckHeader::CheckBoxClicked, this, &CMyListCtrl::OnHeaderCheckBoxClicked);
}

CMyListCtrl::~CMyListCtrl()
{
    // The base class empties the model after this part is gone: no more news.
    disconnect(model(), nullptr, this, nullptr);
}

int CMyListCtrl::GetCheck(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    if (!item)
        return -1;
    return item->checkState(0) == Qt::Checked ? 1 : 0;
}

void CMyListCtrl::SetCheck(int row, bool check)
{
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
}

QString CMyListCtrl::GetItemText(int row, int column) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void CMyListCtrl::SetItemText(int row, int column, const QString &text)
{
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setText(column, text);
}

int CMyListCtrl::AppendRow(const QStringList &texts)
{
    auto *item = new QTreeWidgetItem(texts);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    addTopLevelItem(item);
    return topLevelItemCount() - 1;
}

void CMyListCtrl::DeleteItem(int row)
{
    delete takeTopLevelItem(row);
}

void CMyListCtrl::DeleteAllItems()
{
    clear();
}

void CMyListCtrl::ShowHeaderCheckBox()
{
    // A blank icon of the box's size moves the heading's text clear of it.
    const int extent = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    QPixmap blank(extent, extent);
    blank.fill(Qt::transparent);
    headerItem()->setIcon(0, QIcon(blank));
    m_header->SetCheckBoxShown(true);
}

bool CMyListCtrl::viewportEvent(QEvent *event)
{
    // A cell too narrow for its text shows it whole as its tooltip, unless
    // the cell has a tooltip of its own.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && !index.data(Qt::ToolTipRole).isValid()) {
            if (IsTextCut(index))
                QToolTip::showText(help->globalPos(), index.data().toString(), viewport(),
                                   visualRect(index));
            else
                QToolTip::hideText();
            return true;
        }
    }
    return QTreeWidget::viewportEvent(event);
}

bool CMyListCtrl::IsTextCut(const QModelIndex &index) const
{
    if (index.data().toString().isEmpty())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // What the cell would need whole: text, check box and margins.
    return itemDelegateForIndex(index)->sizeHint(option, index).width() > option.rect.width();
}

bool CMyListCtrl::IsHeaderChecked() const
{
    return m_header->IsChecked();
}

void CMyListCtrl::OnDataChanged(const QModelIndex &, const QModelIndex &, const QList<int> &roles)
{
    // Text changes (the Status column during a run) leave the header alone.
    if (!m_settingAll && (roles.isEmpty() || roles.contains(Qt::CheckStateRole)))
        UpdateHeaderCheck();
}

void CMyListCtrl::OnRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    for (int row = first; row <= last; ++row) {
        if (GetCheck(row) == 0) {
            m_header->SetChecked(false);
            return;
        }
    }
    UpdateHeaderCheck();
}

void CMyListCtrl::OnRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    // Rows going one at a time do not re-evaluate the header; only the list
    // becoming empty clears it.
    if (!parent.isValid() && last - first + 1 >= topLevelItemCount())
        m_header->SetChecked(false);
}

void CMyListCtrl::OnHeaderCheckBoxClicked()
{
    SetAllChecks(!m_header->IsChecked());
    UpdateHeaderCheck();
}

void CMyListCtrl::SetAllChecks(bool check)
{
    // One evaluation at the end instead of one per row keeps big lists quick.
    const QScopedValueRollback guard(m_settingAll, true);
    for (int row = 0, count = topLevelItemCount(); row < count; ++row)
        SetCheck(row, check);
}

void CMyListCtrl::UpdateHeaderCheck()
{
    const int count = topLevelItemCount();
    bool allChecked = count > 0;
    for (int row = 0; row < count && allChecked; ++row) {
        if (GetCheck(row) == 0)
            allChecked = false;
    }
    m_header->SetChecked(allChecked);
}
