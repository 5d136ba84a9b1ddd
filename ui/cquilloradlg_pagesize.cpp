// The page size of the main window: the sizes people know by name and a size
// of one's own, in tenths of a millimetre, kept in GlobalOptions.
#include "coptions.h"
#include "cquilloradlg.h"
#include "pagesize.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>

namespace {

constexpr int kCustomSize = -1;

double Millimetres(PaperLength length)
{
    return length.Tenths() / 10.0;
}

PaperLength LengthOf(const QDoubleSpinBox *box)
{
    return PaperLength::FromTenths(qRound(box->value() * 10));
}

} // namespace

void CQuilloraDlg::SetupPageSize()
{
    const auto named = NamedPageSizes();
    for (int i = 0; i < int(named.size()); ++i)
        m_pageSize->addItem(
            QString::fromUtf8(named[i].Label.data(), qsizetype(named[i].Label.size())), i);
    m_pageSize->addItem(QStringLiteral("Custom size"), kCustomSize);
    m_pageSize->setAccessibleName(QStringLiteral("Page size"));
    for (QDoubleSpinBox *box : {m_pageWidth, m_pageHeight}) {
        box->setDecimals(1);
        box->setRange(Millimetres(kSmallestPageLength), Millimetres(kLargestPageLength));
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Taken when the typing is done, not at every key.
        box->setKeyboardTracking(false);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        connect(box, &QDoubleSpinBox::valueChanged, this, &CQuilloraDlg::OnCustomPageSize);
    }
    m_pageWidth->setAccessibleName(QStringLiteral("Page width in millimetres"));
    m_pageHeight->setAccessibleName(QStringLiteral("Page height in millimetres"));
    connect(m_pageSize, &QComboBox::activated, this, &CQuilloraDlg::OnPageSizeChosen);
}

void CQuilloraDlg::ShowPageSize()
{
    if (!GlobalOptions)
        return;
    const PageSize size{GlobalOptions->PageWidth, GlobalOptions->PageHeight};
    const NamedPageSize *named = m_pageCustom ? nullptr : NamedPageSizeOf(size);
    const auto table = NamedPageSizes();
    const int item = m_pageSize->findData(named ? int(named - table.data()) : kCustomSize);
    {
        const QSignalBlocker quiet(m_pageSize);
        m_pageSize->setCurrentIndex(item);
    }
    for (auto [box, length] : {std::pair{m_pageWidth, size.Width}, {m_pageHeight, size.Height}}) {
        const QSignalBlocker quiet(box);
        // A stored size beyond the usual ones is shown as it is.
        box->setRange(qMin(Millimetres(kSmallestPageLength), Millimetres(length)),
                      qMax(Millimetres(kLargestPageLength), Millimetres(length)));
        box->setValue(Millimetres(length));
        // A named size is what its name says; only one's own is typed.
        box->setEnabled(!named && m_pageSize->isEnabled());
    }
}

void CQuilloraDlg::OnPageSizeChosen(int index)
{
    if (!GlobalOptions || m_runActive)
        return;
    const int named = m_pageSize->itemData(index).toInt();
    m_pageCustom = named == kCustomSize;
    if (!m_pageCustom) {
        const PageSize size = NamedPageSizes()[size_t(named)].Size;
        GlobalOptions->PageWidth = size.Width;
        GlobalOptions->PageHeight = size.Height;
    }
    ShowPageSize();
    if (m_pageCustom)
        m_pageWidth->setFocus(Qt::OtherFocusReason);
}

void CQuilloraDlg::OnCustomPageSize()
{
    // The engine reads the size during a run: it changes only between runs.
    if (!GlobalOptions || m_runActive)
        return;
    GlobalOptions->PageWidth = LengthOf(m_pageWidth);
    GlobalOptions->PageHeight = LengthOf(m_pageHeight);
}
