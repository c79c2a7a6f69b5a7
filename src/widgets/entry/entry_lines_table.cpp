#include "widgets/entry/entry_lines_table.h"

#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/row_actions_delegate.h"

#include <QHeaderView>

#include <numeric>

namespace erp {

EntryLinesTable::EntryLinesTable(EntryLinesModel *model, const QList<int> &widths, int actionsColumn,
                                 std::function<QList<EntryRowAction>(int row)> actionsOf, QWidget *parent)
    : QTableView(parent), m_widths(widths)
{
    setModel(model);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    for (int i = 0; i < widths.size(); ++i)
        setColumnWidth(i, widths.at(i));
    if (actionsColumn >= 0)
        setItemDelegateForColumn(actionsColumn, new RowActionsDelegate(std::move(actionsOf), this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setWordWrap(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedWidth(totalWidth() + 2 * frameWidth());
    connect(model, &QAbstractItemModel::modelReset, this, &EntryLinesTable::fitHeight);
    connect(model, &QAbstractItemModel::rowsInserted, this, &EntryLinesTable::fitHeight);
    fitHeight();
}

void EntryLinesTable::fitHeight()
{
    resizeRowsToContents();
    int height = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
    for (int row = 0; row < model()->rowCount(); ++row)
        height += rowHeight(row);
    setFixedHeight(height);
}

int EntryLinesTable::totalWidth() const
{
    return std::accumulate(m_widths.begin(), m_widths.end(), 0);
}

} // namespace erp
