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

private:
    QList<int> m_widths;
};

} // namespace erp
