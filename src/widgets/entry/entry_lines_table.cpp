#include "widgets/entry/entry_lines_table.h"

#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/row_actions_delegate.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QVBoxLayout>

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

QScrollArea *EntryLinesTable::withEntryRow(EntryLinesTable *table, QWidget *entry, QWidget *parent)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table);
    layout->addWidget(entry);
    auto *scroll = new QScrollArea(parent);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    return scroll;
}

QHBoxLayout *EntryLinesTable::entryRowLayout(QWidget *entry)
{
    auto *layout = new QHBoxLayout(entry);
    layout->setContentsMargins(0, ThemePalette::kSpaceTight, 0, ThemePalette::kSpaceTight);
    layout->setSpacing(0);
    return layout;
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
