/*
 * Puts a paged table model into a view with a footer of page controls, all inside one vertical
 * scroll area. The controls never change the view themselves: they call the source, which reloads
 * its page and emits pageChanged, and updateControls then brings the range text, the buttons and
 * the table's height in line. The view is made exactly as tall as its page, so the outer area does
 * the vertical scrolling while a wide table scrolls sideways on its own.
 */
#include "widgets/reports/gst_report_table.h"

#include "widgets/material_icons.h"
#include "widgets/reports/gst_table_source.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

GstReportTable::GstReportTable(QStringList columns, QList<QVariantList> rows, QWidget *parent)
    : GstReportTable(new GstTableSource(std::move(columns), std::move(rows), kStartPageSize), parent)
{}

GstReportTable::GstReportTable(QStringList columns, int count, GstTableSource::RowMaker make, QWidget *parent)
    : GstReportTable(new GstTableSource(std::move(columns), count, std::move(make), kStartPageSize), parent)
{}

GstReportTable::GstReportTable(GstTableSource *source, QWidget *parent) : QWidget(parent), m_source(source)
{
    // The public constructors create the source without a parent; from here on this widget owns
    // it.
    m_source->setParent(this);

    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("gst-report-view"));
    m_view->setModel(m_source);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A few narrow columns still fill the width.
    m_view->horizontalHeader()->setStretchLastSection(true);
    // updateControls makes the view tall enough for every row of the page, so a second vertical
    // bar inside the outer one has no use.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_pageSize = new QComboBox;
    m_pageSize->setObjectName(QStringLiteral("gst-page-size"));
    // Filled before the signal is connected, so the first entry becoming current does not reload
    // the page. That entry is 25, the same as kStartPageSize, so the box and the source start in
    // agreement.
    for (int size : kPageSizes)
        m_pageSize->addItem(QString::number(size), size);
    m_range = new QLabel;
    m_range->setObjectName(QStringLiteral("gst-page-range"));
    m_first = pageButton(QStringLiteral("first_page"), QStringLiteral("First page"), QStringLiteral("|<"));
    m_previous = pageButton(QStringLiteral("chevron_left"), QStringLiteral("Previous page"), QStringLiteral("<"));
    m_next = pageButton(QStringLiteral("chevron_right"), QStringLiteral("Next page"), QStringLiteral(">"));
    m_last = pageButton(QStringLiteral("last_page"), QStringLiteral("Last page"), QStringLiteral(">|"));

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(new QLabel(QStringLiteral("Rows per page:")));
    footer->addWidget(m_pageSize);
    footer->addSpacing(ThemePalette::kSpaceWide);
    footer->addWidget(m_range);
    footer->addWidget(m_first);
    footer->addWidget(m_previous);
    footer->addWidget(m_next);
    footer->addWidget(m_last);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium,
                                      ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium);
    contentLayout->addWidget(m_view);
    contentLayout->addLayout(footer);
    contentLayout->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // Sideways scrolling belongs to the table's own bar, which keeps the footer in place.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    connect(m_pageSize, &QComboBox::currentIndexChanged, this,
            [this] { m_source->setPageSize(m_pageSize->currentData().toInt()); });
    connect(m_first, &QToolButton::clicked, this, [this] { m_source->setPage(0); });
    // The buttons pass the page without checking it, because setPage clamps it to the pages there
    // are.
    connect(m_previous, &QToolButton::clicked, this, [this] { m_source->setPage(m_source->page() - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_source->setPage(m_source->page() + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { m_source->setPage(m_source->pageCount() - 1); });
    connect(m_source, &GstTableSource::pageChanged, this, &GstReportTable::updateControls);
    // The source filled its first page before the signal was connected, so the controls have to be
    // set once by hand.
    updateControls();
}

// The page size box needs no change here, since replaceRows keeps the source's page size and goes
// back to page 0. The controls follow through pageChanged.
void GstReportTable::setRows(QList<QVariantList> rows)
{
    m_source->replaceRows(std::move(rows));
}

QString GstReportTable::rangeText() const
{
    return m_range->text();
}

QToolButton *GstReportTable::pageButton(const QString &icon, const QString &tooltip, const QString &fallback)
{
    auto *button = new QToolButton;
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    MaterialIcons::setButtonIcon(button, icon, ThemePalette::color(ThemeColor::TextSecondary), fallback);
    return button;
}

void GstReportTable::updateControls()
{
    const int total = m_source->totalRows();
    const int first = m_source->firstRowOfPage();
    const int shown = m_source->rowCount();
    // Rows count from zero in the source and from one in the text. With 26 rows at 25 a page, the
    // second page has first 25 and shown 1, which reads 26–26 of 26.
    m_range->setText(total == 0 ? QStringLiteral("0 of 0")
                                : QStringLiteral("%1–%2 of %3").arg(first + 1).arg(first + shown).arg(total));
    const bool atStart = m_source->page() == 0;
    // An empty list still counts as one page, so it is at the start and the end at once and all
    // four buttons are off.
    const bool atEnd = m_source->page() >= m_source->pageCount() - 1;
    m_first->setEnabled(!atStart);
    m_previous->setEnabled(!atStart);
    m_next->setEnabled(!atEnd);
    m_last->setEnabled(!atEnd);

    // The whole page stands in the surrounding scroll area, never cut off.
    int height = m_view->horizontalHeader()->sizeHint().height() + 2 * m_view->frameWidth();
    // Room for the sideways bar of a wide table.
    height += m_view->horizontalScrollBar()->sizeHint().height();
    // Hiding the header does not hide its sections, so they still give the real row heights. The
    // source emits pageChanged after the model reset has ended, so the sections already match the
    // new page.
    for (int row = 0; row < shown; ++row)
        height += m_view->verticalHeader()->sectionSize(row);
    m_view->setFixedHeight(height);
}

} // namespace erp

#include "moc_gst_report_table.cpp"
