#pragma once

#include "widgets/entry/entry_row_action.h"
#include "widgets/paged_table_model.h"

#include <QTableView>

class QHBoxLayout;
class QScrollArea;

namespace erp {

class EntryLinesModel;

// The bordered table of a document's lines above its entry row: fixed column
// widths, as high as its lines (the page scrolls, not the table), an icon
// column for each line's actions.
class EntryLinesTable : public QTableView {
    Q_OBJECT

public:
    EntryLinesTable(EntryLinesModel *model, const QList<int> &widths, int actionsColumn,
                    std::function<QList<EntryRowAction>(int row)> actionsOf, QWidget *parent = nullptr);

    // The table above its entry row, scrolling sideways together when the
    // space is narrower than the columns.
    static QScrollArea *withEntryRow(EntryLinesTable *table, QWidget *entry, QWidget *parent);
    // The entry row's cells side by side, no gaps, as wide as the columns.
    static QHBoxLayout *entryRowLayout(QWidget *entry);

    // Height of the header and every line.
    void fitHeight();
    int totalWidth() const;

    // The column (a name or description) that gives up width when the space
    // is narrower than the columns, down to `minimumWidth`, so the table fits
    // a narrow host instead of scrolling sideways; the entry row's cell under
    // it follows.
    void setFlexColumn(int column, QWidget *entryCell, int minimumWidth);
    // Fits the table into `width` (the space it is shown in) by the flexible
    // column, as far as that column allows.
    void fitToWidth(int width);
    // How much narrower than its full width the flexible column is now.
    int narrowedBy() const;

Q_SIGNALS:
    // Enter took a cell's edit (the editor is closed by then).
    void editSubmitted(int row, int column);

protected:
    // Tab in a cell's editor goes on to the next editable cell of the lines
    // and, after the last one, out of the table to the next control (Shift+Tab
    // likewise backwards); the table never keeps the keyboard going round.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QModelIndex nextEditable(const QModelIndex &from, bool forward) const;

    QList<int> m_widths;
    int m_flexColumn = -1;
    int m_flexMinimum = 0;
    QWidget *m_flexCell = nullptr;
};

} // namespace erp
