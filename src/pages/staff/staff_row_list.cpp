/*
 * Shows a paged list in a table view and places widgets in the last column of the rows as they
 * arrive. showRows swaps the read function inside the model, reloads it and pulls the first page;
 * later pages come through the model as the view scrolls. Inserted rows raise rowsInserted, which
 * first builds their trailing widgets and then chooses between the table and the empty message.
 * The read function sits behind a pointer shared by the model and its base class's callback, so a
 * new read needs no new model.
 */
#include "pages/staff/staff_row_list.h"

#include "widgets/theme_palette.h"

#include <QHeaderView>
#include <QLabel>
#include <QStackedLayout>
#include <QTableView>

#include <memory>

namespace erp {

// Has one column more than the list was given: the text columns, then an untitled one whose cells
// hold widgets.
class StaffRowList::Model : public PagedTableModel {
public:
    // About two screenfuls: each row brings its own buttons along, and a
    // load builds them for all four lists; scrolling reads the next page.
    static constexpr int kPageRows = 25;

    Model(QList<StaffRowList::Column> columns, QObject *parent)
        : Model(std::move(columns), std::make_shared<FetchPage>(), parent)
    {}

    // Assigns through the shared pointer instead of replacing it, because the base class's lambda
    // holds its own copy of the pointer and would otherwise keep calling the old read.
    void setFetch(FetchPage fetch)
    {
        *m_fetch = std::move(fetch);
        reload();
    }

protected:
    QVariant displayValue(const QVariantMap &row, int column) const override
    {
        // With three text columns, column 3 is the trailing one and gives an empty value, as does
        // a column without a text function.
        if (column >= m_columns.size() || !m_columns.at(column).text)
            return {};
        return m_columns.at(column).text(row);
    }

private:
    // The base class reads through `fetch`, which the list replaces.
    Model(QList<StaffRowList::Column> columns, std::shared_ptr<FetchPage> fetch, QObject *parent)
        : PagedTableModel(
              headings(columns),
              [fetch](int offset, int limit) { return *fetch ? (*fetch)(offset, limit) : QList<QVariantMap>(); },
              kPageRows, parent),
          m_columns(std::move(columns)), m_fetch(std::move(fetch))
    {}

    // Called while the base class is initialised, before the columns are moved into m_columns, so
    // it must leave them intact.
    static QList<PagedTableModel::Column> headings(const QList<StaffRowList::Column> &columns)
    {
        QList<PagedTableModel::Column> list;
        for (const StaffRowList::Column &column : columns)
            list.append({column.title, column.title, column.alignment});
        list.append({QString(), QString(), Qt::AlignRight | Qt::AlignVCenter});
        return list;
    }

    QList<StaffRowList::Column> m_columns;
    std::shared_ptr<FetchPage> m_fetch;
};

StaffRowList::StaffRowList(const QString &objectName, QList<Column> columns, Trailing trailing,
                           const QString &emptyText, int textLines, QWidget *parent)
    : QWidget(parent), m_trailing(std::move(trailing))
{
    auto *stack = new QStackedLayout(this);
    m_view = new QTableView(this);
    m_view->setObjectName(objectName);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setWordWrap(true);
    m_view->setShowGrid(false);
    m_view->setAlternatingRowColors(true);
    m_view->verticalHeader()->setVisible(false);
    m_view->horizontalHeader()->setVisible(false);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Long text does not make its row taller: at a line spacing of 16, two text lines give 32 plus
    // the spacing constant for every row.
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() * textLines + ThemePalette::kSpaceWide);
    m_model = new Model(std::move(columns), this);
    m_view->setModel(m_model);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Section 0 exists only once the model is set, and the call for all sections would undo this
    // stretch if it came later.
    m_view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_view->horizontalHeader()->setMinimumSectionSize(60);
    // Connected after setModel, so the view has taken in the new rows before widgets are set on
    // them.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { addTrailing(first, last); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &StaffRowList::showEmpty);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &StaffRowList::showEmpty);
    m_empty = new QLabel(emptyText, this);
    m_empty->setObjectName(objectName + QStringLiteral("-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    stack->addWidget(m_view);
    stack->addWidget(m_empty);
}

void StaffRowList::showRows(Fetch fetch)
{
    m_model->setFetch(std::move(fetch));
    // The first page comes at once, so that an empty list says so.
    if (m_model->canFetchMore({}))
        m_model->fetchMore({});
    showEmpty();
}

void StaffRowList::showRows(const Rows &rows)
{
    // The lambda keeps its own rows, and mid stops at the end: 60 rows read 25 at a time give 25,
    // 25 and 10.
    showRows([rows](int offset, int limit) { return rows.mid(offset, limit); });
}

void StaffRowList::showEmpty()
{
    auto *stack = static_cast<QStackedLayout *>(layout());
    // A list built without a message keeps the bare table even with no rows.
    const bool empty = m_model->rowCount() == 0 && !m_empty->text().isEmpty();
    stack->setCurrentWidget(empty ? static_cast<QWidget *>(m_empty) : m_view);
}

void StaffRowList::addTrailing(int first, int last)
{
    if (!m_trailing)
        return;
    const int column = m_model->columnCount() - 1;
    for (int row = first; row <= last; ++row) {
        // The view takes ownership of the widget; a null one leaves the cell bare.
        if (QWidget *widget = m_trailing(m_model->rowAt(row), m_view->viewport()))
            m_view->setIndexWidget(m_model->index(row, column), widget);
    }
}

int StaffRowList::shownRows() const
{
    return m_model->rowCount();
}

QVariantMap StaffRowList::rowAt(int row) const
{
    return m_model->rowAt(row);
}

QString StaffRowList::textAt(int row, int column) const
{
    return m_model->index(row, column).data().toString();
}

QWidget *StaffRowList::trailingAt(int row) const
{
    return m_view->indexWidget(m_model->index(row, m_model->columnCount() - 1));
}

// Copies of the returned function share one cursor, so two lists must not use the same result.
// Note that `read` takes the limit first, the reverse of Fetch.
StaffRowList::Fetch StaffRowList::filtered(std::function<Rows(qint64 limit, qint64 offset)> read,
                                           std::function<bool(const QVariantMap &row)> keep)
{
    // Fetches come in order (each starts where the list ends), so one cursor
    // into the long list is enough; offset 0 starts it again.
    auto cursor = std::make_shared<qint64>(0);
    return [read = std::move(read), keep = std::move(keep), cursor](int offset, int limit) {
        if (offset == 0)
            *cursor = 0;
        Rows kept;
        // With a limit of 25 and pages that keep 10, 10 and 5 rows, three reads leave the cursor
        // at 75 and return 25 rows.
        while (kept.size() < limit) {
            const Rows page = read(limit, *cursor);
            *cursor += page.size();
            for (const QVariantMap &row : page) {
                if (keep(row))
                    kept.append(row);
            }
            // A short page marks the end of the source; without this stop, too few accepted rows
            // would keep the loop reading forever.
            if (page.size() < limit)
                break;
        }
        return kept;
    };
}

} // namespace erp

#include "moc_staff_row_list.cpp"
