#include "widgets/reports/report_data_table.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

namespace {

// Room kept below the rows inside the frame.
constexpr int kBottomGap = 14;
// Rows whose cells the column widths are fitted to.
constexpr int kFitRows = 50;

} // namespace

ReportDataTable::ReportDataTable(QAbstractItemModel *model, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("report-data-table"));
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("report-data-view"));
    m_view->setModel(model);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(true);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setFixedHeight(kHeadingHeight);
    // Widths are measured once per set of rows (fitColumns), not by the
    // header on every layout pass, which measured the cells again each time
    // a kept report was shown.
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A few narrow columns still fill the width.
    m_view->horizontalHeader()->setStretchLastSection(true);
    // Columns fit the heading and the first kFitRows rows, not the whole
    // first page: measuring every cell of 200 rows made showing a report
    // take twice as long. A longer text further down wraps.
    m_view->horizontalHeader()->setResizeContentsPrecision(kFitRows);
    m_view->verticalHeader()->setMinimumSectionSize(kRowMinHeight);
    m_view->verticalHeader()->setMaximumSectionSize(kRowMaxHeight);
    m_view->verticalHeader()->setDefaultSectionSize(kRowMinHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, kBottomGap);
    layout->addWidget(m_view);

    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            m_columnsFitted = false;
            if (isVisible())
                fitColumns();
            fitRows();
        });
        connect(model, &QAbstractItemModel::rowsInserted, this, &ReportDataTable::fitRows);
        connect(model, &QAbstractItemModel::dataChanged, this, &ReportDataTable::fitRows);
    }
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportDataTable::fitRowsInView);
    fitRows();
    setFixedHeight(kMinHeight);
}

int ReportDataTable::frameHeightFor(int windowHeight)
{
    return std::clamp(windowHeight / 2, kMinHeight, kMaxHeight);
}

bool ReportDataTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        followWindowHeight();
    return QFrame::eventFilter(watched, event);
}

void ReportDataTable::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    followWindowHeight();
    // Measured when first shown, in the font and style the view draws with.
    if (!m_columnsFitted) {
        fitColumns();
        fitRows();
    }
}

void ReportDataTable::fitColumns()
{
    m_columnsFitted = true;
    m_view->ensurePolished();
    QHeaderView *header = m_view->horizontalHeader();
    m_view->resizeColumnsToContents();
    // Measuring sized the last column to its cells too; turned on again, the
    // stretch gives it the width left over.
    header->setStretchLastSection(false);
    header->setStretchLastSection(true);
}

void ReportDataTable::followWindowHeight()
{
    QWidget *top = window();
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        if (top != this)
            top->installEventFilter(this);
    }
    if (top == this)
        return;
    const int height = frameHeightFor(top->height());
    if (height != this->height())
        setFixedHeight(height);
}

void ReportDataTable::fitRows()
{
    m_fitted.clear();
    fitRowsInView();
}

void ReportDataTable::fitRowsInView()
{
    // Wrapped cells grow their row up to the largest row height: the rows
    // in view and the next kFitRows now, the others as they scroll into
    // view. Measuring every row of the first page was most of the time a
    // kept report took to show.
    const QAbstractItemModel *model = m_view->model();
    if (!model)
        return;
    const int rows = model->rowCount();
    m_fitted.resize(std::size_t(rows), false);
    const int first = std::max(0, m_view->rowAt(0));
    for (int row = first; row < std::min(rows, first + kFitRows); ++row) {
        if (m_fitted[std::size_t(row)])
            continue;
        m_fitted[std::size_t(row)] = true;
        m_view->resizeRowToContents(row);
    }
}

} // namespace erp

#include "moc_report_data_table.cpp"
