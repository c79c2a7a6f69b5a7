/*
 * Shows document lines in a table as high as its rows, with the entry row right below it in one
 * shared sideways scroll area. Height follows the model: a reset or inserted rows run fitHeight.
 * Width follows the scroll area: a resize calls fitToWidth, which narrows the flexible column and
 * its entry cell between a minimum and the full width, then measures the heights again as text
 * wraps. Without a prior setFlexColumn no narrowing happens. Tab in an editor is steered by
 * nextEditable, and Enter is reported through editSubmitted.
 */
#include "widgets/entry/entry_lines_table.h"

#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/row_actions_delegate.h"
#include "widgets/theme_palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace erp {

namespace {

// Fits the height of its lines and entry row, also after lines arrive once
// it is shown, and keeps room for the horizontal scroll bar when the lines
// are wider than a narrow host (the job card sheet), so the bar never covers
// the entry row.
class LinesScrollArea : public QScrollArea {
public:
    LinesScrollArea(EntryLinesTable *table, QWidget *parent) : QScrollArea(parent), m_table(table) {}

    QSize sizeHint() const override
    {
        QSize hint = QScrollArea::sizeHint();
        if (const QWidget *content = widget()) {
            // Read afresh: the base keeps the size its content had when set.
            int height = content->sizeHint().height() + 2 * frameWidth();
            if (content->minimumSizeHint().width() > viewport()->width())
                height += horizontalScrollBar()->sizeHint().height();
            hint.setHeight(height);
            // Asks for the room of the full columns (Qt's scroll area caps
            // its wish lower), so a narrowed column widens again when the host
            // gives it the space.
            hint.setWidth(content->sizeHint().width() + 2 * frameWidth() + m_table->narrowedBy());
        }
        return hint;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A new table height or entry row size reaches the content as a layout request;
        // updateGeometry then makes the host's layout ask sizeHint again. QScrollArea itself
        // installs this filter on its widget.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // The column is fitted before the geometry update, so the size hint is worked out from the
        // new row heights. fitToWidth returns early when nothing changes, so repeated resizes
        // settle.
        m_table->fitToWidth(viewport()->width());
        updateGeometry();
    }

private:
    EntryLinesTable *m_table;
};

} // namespace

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
    setTabKeyNavigation(false);
    setWordWrap(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedWidth(totalWidth() + 2 * frameWidth());
    connect(model, &QAbstractItemModel::modelReset, this, &EntryLinesTable::fitHeight);
    connect(model, &QAbstractItemModel::rowsInserted, this, &EntryLinesTable::fitHeight);
    fitHeight();
}

QModelIndex EntryLinesTable::nextEditable(const QModelIndex &from, bool forward) const
{
    const int columns = model()->columnCount();
    const int cells = model()->rowCount() * columns;
    // Cells are numbered row by row: with 8 columns, row 1 column 3 is 11, and going forward the
    // search starts at 12, row 1 column 4. Without a valid start, -1 or the cell count puts the
    // first step on the first or last cell.
    int at = from.isValid() ? from.row() * columns + from.column() : (forward ? -1 : cells);
    for (at += forward ? 1 : -1; at >= 0 && at < cells; at += forward ? 1 : -1) {
        const QModelIndex candidate = model()->index(at / columns, at % columns);
        if (!isColumnHidden(candidate.column()) && (model()->flags(candidate) & Qt::ItemIsEditable))
            return candidate;
    }
    return {};
}

void EntryLinesTable::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        // The editor lies over its cell (an edit opened by code need not move
        // the current cell).
        const QModelIndex edited = editor ? indexAt(editor->geometry().center()) : currentIndex();
        // Copied as plain numbers before the editor closes, as its geometry and the index may not
        // hold afterwards. Both are -1 when no cell was found, which the row check below filters
        // out.
        const int row = edited.row();
        const int column = edited.column();
        QTableView::closeEditor(editor, hint);
        // Qt's stock delegates close with SubmitModelCache when Enter is pressed; Escape and a
        // lost focus give other hints, so they send no signal.
        if (hint == QAbstractItemDelegate::SubmitModelCache && row >= 0)
            Q_EMIT editSubmitted(row, column);
        return;
    }
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    const QModelIndex next = nextEditable(currentIndex(), forward);
    // NoHint keeps the base class from moving on to its own next cell, which could be one that is
    // not editable.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (next.isValid()) {
        setCurrentIndex(next);
        edit(next);
        return;
    }
    focusNextPrevChild(forward);
}

QScrollArea *EntryLinesTable::withEntryRow(EntryLinesTable *table, QWidget *entry, QWidget *parent)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table);
    layout->addWidget(entry);
    auto *scroll = new LinesScrollArea(table, parent);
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

void EntryLinesTable::setFlexColumn(int column, QWidget *entryCell, int minimumWidth)
{
    m_flexColumn = column;
    m_flexCell = entryCell;
    // Capped at the column's full width because std::clamp in fitToWidth needs its lower bound not
    // above the upper one.
    m_flexMinimum = std::min(minimumWidth, m_widths.value(column));
}

void EntryLinesTable::fitToWidth(int width)
{
    if (m_flexColumn < 0 || m_flexColumn >= m_widths.size())
        return;
    const int full = m_widths.at(m_flexColumn);
    const int others = totalWidth() - full;
    // With columns adding up to 942, a flexible one of 280 and a 1 pixel frame, the others take
    // 662: a width of 900 leaves 236, while 700 would leave 36 and so gives the minimum, and the
    // table stays wider than its host and scrolls sideways.
    const int flex = std::clamp(width - 2 * frameWidth() - others, m_flexMinimum, full);
    if (columnWidth(m_flexColumn) == flex && this->width() == others + flex + 2 * frameWidth())
        return;
    setColumnWidth(m_flexColumn, flex);
    setFixedWidth(others + flex + 2 * frameWidth());
    if (m_flexCell)
        m_flexCell->setFixedWidth(flex);
    // Narrower text wraps onto more lines.
    fitHeight();
}

int EntryLinesTable::narrowedBy() const
{
    if (m_flexColumn < 0 || m_flexColumn >= m_widths.size())
        return 0;
    return m_widths.at(m_flexColumn) - columnWidth(m_flexColumn);
}

int EntryLinesTable::totalWidth() const
{
    // Adds up the full widths given at construction, not the current ones, so the answer is the
    // same while the flexible column is narrowed.
    return std::accumulate(m_widths.begin(), m_widths.end(), 0);
}

} // namespace erp

#include "moc_entry_lines_table.cpp"
