/*
 * Lays out the filing filter's controls and reports the user's picks as signals, without changing
 * a filter itself. The owner is expected to update its own filter and pass it back through
 * showFilter, which sets the controls and calls arrange when the period has changed. That method
 * places the fields belonging to the period in the grid, as one row or, when compact, as up to
 * three.
 */
#include "pages/gst/gst_filing_filter_bar.h"

#include "utils/app_date.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kNumberFieldWidth = 120;

// The layout makes the box the control's parent, so hiding the box hides caption and control
// together.
QWidget *field(const QString &caption, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceHairline);
    auto *label = new QLabel(caption, box);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(label);
    layout->addWidget(control);
    return box;
}

QComboBox *combo(const char *name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

GstFilingFilterBar::GstFilingFilterBar(const QStringList &branches, int currentYear, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gst-filter-bar"));
    m_branch = combo("gst-branch", this);
    m_branch->addItems(branches);
    // A long branch name is cut rather than widening the bar.
    m_branch->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_branch->setMinimumContentsLength(12);
    m_period = combo("gst-period", this);
    m_period->addItems(GstFilingFilterRules::periods());
    m_year = combo("gst-year", this);
    // Years, months and quarters carry their number as item data, so signals and showFilter work
    // with the value and not the position: month 3 sits at index 2 with data 3.
    for (int year : GstFilingFilterRules::years(currentYear))
        m_year->addItem(QString::number(year), year);
    m_month = combo("gst-month", this);
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(GstFilingFilterRules::monthNames().at(month - 1), month);
    m_quarter = combo("gst-quarter", this);
    for (int quarter = 1; quarter <= 4; ++quarter)
        m_quarter->addItem(QStringLiteral("Q%1").arg(quarter), quarter);
    m_from = new QPushButton(this);
    m_from->setObjectName(QStringLiteral("gst-from"));
    m_to = new QPushButton(this);
    m_to->setObjectName(QStringLiteral("gst-to"));

    // arrange() addresses these by position: 0 and 1 stay visible, 2 to 4 are the number fields, 5
    // and 6 the date buttons. A field added or moved here has to be matched there.
    m_fields = {field(QStringLiteral("Branch"), m_branch, this),
                field(QStringLiteral("Filing Period"), m_period, this),
                field(QStringLiteral("Year"), m_year, this),
                field(QStringLiteral("Month"), m_month, this),
                field(QStringLiteral("Quarter"), m_quarter, this),
                m_from,
                m_to};
    // QComboBox emits activated for a user's choice and not for setCurrentIndex; picking the
    // current item again emits it too.
    connect(m_branch, &QComboBox::activated, this, [this] { Q_EMIT branchChosen(m_branch->currentText()); });
    connect(m_period, &QComboBox::activated, this, [this] { Q_EMIT periodChosen(m_period->currentText()); });
    connect(m_year, &QComboBox::activated, this, [this] { Q_EMIT yearChosen(m_year->currentData().toInt()); });
    connect(m_month, &QComboBox::activated, this, [this] { Q_EMIT monthChosen(m_month->currentData().toInt()); });
    connect(m_quarter, &QComboBox::activated, this, [this] { Q_EMIT quarterChosen(m_quarter->currentData().toInt()); });
    connect(m_from, &QPushButton::clicked, this, &GstFilingFilterBar::fromClicked);
    connect(m_to, &QPushButton::clicked, this, &GstFilingFilterBar::toClicked);

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceSmall);
    m_grid->setHorizontalSpacing(ThemePalette::kSpaceMedium);
    m_grid->setVerticalSpacing(ThemePalette::kSpaceSmall);
    arrange();
}

void GstFilingFilterBar::showFilter(const GstFilingFilter &filter)
{
    const QSignalBlocker b1(m_branch), b2(m_period), b3(m_year), b4(m_month), b5(m_quarter);
    // findText and findData give -1 for a value the box does not hold, which leaves that box with
    // nothing selected.
    m_branch->setCurrentIndex(m_branch->findText(filter.branch));
    m_period->setCurrentIndex(m_period->findText(filter.period));
    m_year->setCurrentIndex(m_year->findData(filter.year));
    m_month->setCurrentIndex(m_month->findData(filter.month));
    m_quarter->setCurrentIndex(m_quarter->findData(filter.quarter));
    m_from->setText(QStringLiteral("From ") + filter.customFrom.toString(AppDate::kDisplayPattern));
    m_to->setText(QStringLiteral("To ") + filter.customTo.toString(AppDate::kDisplayPattern));
    // Only the period decides which fields show, so another change leaves the grid alone.
    if (m_shownPeriod != filter.period) {
        m_shownPeriod = filter.period;
        arrange();
    }
}

void GstFilingFilterBar::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    arrange();
}

void GstFilingFilterBar::arrange()
{
    // This takes the widgets out of the layout only; they stay children of the bar and are placed
    // again below.
    for (QWidget *widget : std::as_const(m_fields))
        m_grid->removeWidget(widget);
    const bool month = m_shownPeriod == QLatin1String("Month");
    const bool quarter = m_shownPeriod == QLatin1String("Quarter");
    const bool custom = m_shownPeriod == QLatin1String("Custom");
    // Month gives Year and Month, Quarter gives Year and Quarter, Custom gives the two dates.
    // Another period, or the empty one before the first showFilter, leaves the pair empty and
    // hides all five fields.
    QList<QWidget *> pair;
    if (month || quarter)
        pair = {m_fields[2], month ? m_fields[3] : m_fields[4]};
    else if (custom)
        pair = {m_from, m_to};
    for (int i = 2; i < m_fields.size(); ++i)
        m_fields[i]->setVisible(pair.contains(m_fields[i]));
    // Stretch belongs to the column and outlives its widgets, so the last arrangement's values are
    // cleared first.
    for (int column = 0; column < m_grid->columnCount(); ++column)
        m_grid->setColumnStretch(column, 0);
    if (m_compact) {
        m_grid->addWidget(m_fields[0], 0, 0, 1, 2);
        m_grid->addWidget(m_fields[1], 1, 0, 1, 2);
        for (int i = 0; i < pair.size(); ++i)
            m_grid->addWidget(pair[i], 2, i, Qt::AlignBottom);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
    } else {
        m_grid->addWidget(m_fields[0], 0, 0);
        m_grid->addWidget(m_fields[1], 0, 1);
        // Bottom alignment puts the date buttons, which have no caption, level with the combo
        // boxes standing under theirs.
        for (int i = 0; i < pair.size(); ++i)
            m_grid->addWidget(pair[i], 0, 2 + i, Qt::AlignBottom);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
    }
    // The number fields keep their width in a row, share it in a column.
    for (int i = 2; i <= 4; ++i) {
        if (m_compact) {
            // setFixedWidth sets both the minimum and the maximum, so both have to be undone for
            // the field to share the column.
            m_fields[i]->setMinimumWidth(0);
            m_fields[i]->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            m_fields[i]->setFixedWidth(kNumberFieldWidth);
        }
    }
}

} // namespace erp

#include "moc_gst_filing_filter_bar.cpp"
