/*
 * Lays labelled fields out by hand, without a Qt layout of its own at the top level. addField
 * wraps each field in a cell, place sets the cells' geometry on every resize, and heightForWidth
 * tells the surrounding layout what height that arrangement takes. Both compare the width with
 * kLineWidth and size every cell by the tallest one, so a change to one must be made in the other.
 */
#include "pages/customer/customer_ledger_filter_bar.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

CustomerLedgerFilterBar::CustomerLedgerFilterBar(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The cell becomes the field's parent and the bar the cell's, so the field is deleted along with
// the bar.
void CustomerLedgerFilterBar::addField(const QString &label, QWidget *field)
{
    auto *cell = new QWidget(this);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new QLabel(label, cell);
    layout->addWidget(caption);
    field->setParent(cell);
    layout->addWidget(field);
    m_cells.append(cell);
    place(width());
    updateGeometry();
}

QSize CustomerLedgerFilterBar::sizeHint() const
{
    return {kLineWidth, heightForWidth(kLineWidth)};
}

QSize CustomerLedgerFilterBar::minimumSizeHint() const
{
    return {120, heightForWidth(kLineWidth)};
}

int CustomerLedgerFilterBar::heightForWidth(int width) const
{
    int cellHeight = 0;
    for (const QWidget *cell : m_cells)
        cellHeight = std::max(cellHeight, cell->sizeHint().height());
    if (m_cells.isEmpty())
        return 0;
    if (width >= kLineWidth)
        return cellHeight;
    // Three cells of height 50 stacked need 3 * 50 + 2 * 10 = 170.
    const auto count = static_cast<int>(m_cells.size());
    return count * cellHeight + (count - 1) * kGap;
}

void CustomerLedgerFilterBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wasStacked = m_stacked;
    place(width());
    // The height changes with the arrangement: the layout above asks again.
    if (wasStacked != m_stacked)
        updateGeometry();
}

void CustomerLedgerFilterBar::place(int width)
{
    m_stacked = width < kLineWidth;
    int cellHeight = 0;
    for (const QWidget *cell : m_cells)
        cellHeight = std::max(cellHeight, cell->sizeHint().height());
    // The division is by a fixed three, whatever the number of cells. At width 700 it gives (700 -
    // 20) / 3 = 226, so the cells start at 0, 236 and 472.
    const int cellWidth = (width - 2 * kGap) / 3;
    for (int i = 0; i < m_cells.size(); ++i) {
        QWidget *cell = m_cells.at(i);
        if (m_stacked)
            cell->setGeometry(0, i * (cellHeight + kGap), width, cellHeight);
        else
            cell->setGeometry(i * (cellWidth + kGap), 0, cellWidth, cellHeight);
    }
}

} // namespace erp

#include "moc_customer_ledger_filter_bar.cpp"
