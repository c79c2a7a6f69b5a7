/*
 * Shows the report filters and turns the user's choices into signals, without keeping a filter of
 * its own. The owner passes the current filter to showFilter, which sets the controls while their
 * signals are blocked. Layout depends on two flags: showFilter updates m_custom and resizeEvent
 * updates m_wide. Each calls arrange only when its flag changes, and arrange then places the same
 * five widgets again.
 */
#include "pages/reports/report_filter_bar.h"

#include "models/reports/business_report_rules.h"
#include "utils/app_date.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace erp {

namespace {

// Adding the field to the layout makes the box its parent, so arrange moves caption and field as
// one widget.
QWidget *labelled(const QString &label, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceTight);
    auto *caption = new QLabel(label, box);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(caption);
    layout->addWidget(field);
    return box;
}

} // namespace

ReportFilterBar::ReportFilterBar(const QStringList &branches, const QString &headOfficeTown, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("report-filters"));
    m_branch = new QComboBox(this);
    m_branch->setObjectName(QStringLiteral("report-branch"));
    // Each item shows a display name but carries the stored branch value as its data. The signal
    // and the lookup in showFilter both use the data, so changing the display name does not affect
    // them.
    for (const QString &branch : branches)
        m_branch->addItem(
            branch == QLatin1String("All Branches") ? branch : BusinessReportRules::branchName(branch, headOfficeTown),
            branch);
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("report-period"));
    m_period->addItems(ReportFilterRules::periods());
    m_refresh = new QPushButton(QStringLiteral("REFRESH"), this);
    m_refresh->setObjectName(QStringLiteral("report-refresh"));
    MaterialIcons::setButtonIcon(m_refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QString());
    m_from = new QPushButton(this);
    m_from->setObjectName(QStringLiteral("report-from"));
    m_to = new QPushButton(this);
    m_to->setObjectName(QStringLiteral("report-to"));
    for (QPushButton *button : {m_from, m_to})
        MaterialIcons::setButtonIcon(button, QStringLiteral("calendar_today"), ThemePalette::color(ThemeColor::Primary),
                                     QString());
    m_branchField = labelled(QStringLiteral("Branch"), m_branch, this);
    m_periodField = labelled(QStringLiteral("Period"), m_period, this);

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceSmall);
    m_grid->setHorizontalSpacing(ThemePalette::kSpaceMedium);
    m_grid->setVerticalSpacing(ThemePalette::kSpaceSmall);

    // activated comes from the user's own pick, even of the item already shown, and not from
    // setCurrentIndex.
    connect(m_branch, &QComboBox::activated, this,
            [this](int index) { Q_EMIT branchChosen(m_branch->itemData(index).toString()); });
    connect(m_period, &QComboBox::activated, this,
            [this](int index) { Q_EMIT periodChosen(m_period->itemText(index)); });
    connect(m_refresh, &QPushButton::clicked, this, &ReportFilterBar::refreshClicked);
    connect(m_from, &QPushButton::clicked, this, &ReportFilterBar::fromClicked);
    connect(m_to, &QPushButton::clicked, this, &ReportFilterBar::toClicked);
    // The flags start as wide and not custom, so this first layout is a single row without date
    // buttons.
    arrange();
}

void ReportFilterBar::showFilter(const ReportFilter &filter)
{
    const QSignalBlocker branchBlock(m_branch);
    const QSignalBlocker periodBlock(m_period);
    // A value that is not in the list gives -1, which max turns into 0: the first item is shown
    // instead of a blank box.
    m_branch->setCurrentIndex(std::max(0, m_branch->findData(filter.branch)));
    m_period->setCurrentIndex(std::max(0, m_period->findText(filter.period)));
    // The dates are set for every period, so they are already right when the buttons become
    // visible.
    m_from->setText(QStringLiteral("From ") + AppDate::format(filter.customFrom));
    m_to->setText(QStringLiteral("To ") + AppDate::format(filter.customTo));
    const bool custom = filter.period == QLatin1String("Custom");
    if (custom != m_custom) {
        m_custom = custom;
        arrange();
    }
}

void ReportFilterBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The limit itself counts as wide: 650 gives one row, 649 the narrow layout.
    const bool wide = event->size().width() >= kWideWidth;
    if (wide != m_wide) {
        m_wide = wide;
        arrange();
    }
}

void ReportFilterBar::arrange()
{
    // Takes the widgets out of the grid without deleting or hiding them, so they can be placed in
    // new cells. On the first call none is in the grid yet and nothing happens.
    for (QWidget *widget : {m_branchField, m_periodField, static_cast<QWidget *>(m_refresh),
                            static_cast<QWidget *>(m_from), static_cast<QWidget *>(m_to)})
        m_grid->removeWidget(widget);
    // Stretch belongs to the grid's columns and outlives the widgets in them, so it is cleared
    // separately.
    for (int column = 0; column < 3; ++column)
        m_grid->setColumnStretch(column, 0);
    // Leaving the grid does not hide a widget; without this the unused date buttons would stay
    // where they last stood.
    m_from->setVisible(m_custom);
    m_to->setVisible(m_custom);
    if (m_wide) {
        m_grid->addWidget(m_branchField, 0, 0);
        m_grid->addWidget(m_periodField, 0, 1);
        // Bottom alignment puts the button level with the drop-downs rather than with their
        // captions.
        m_grid->addWidget(m_refresh, 0, 2, Qt::AlignBottom);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
        if (m_custom) {
            m_grid->addWidget(m_from, 1, 0);
            m_grid->addWidget(m_to, 1, 1);
        }
        return;
    }
    m_grid->addWidget(m_branchField, 0, 0);
    m_grid->addWidget(m_periodField, 0, 1);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    // The date buttons push REFRESH down: for a custom period they take rows 1 and 2 and it lands
    // in row 3, otherwise in row 1.
    int row = 1;
    if (m_custom) {
        m_grid->addWidget(m_from, row++, 0, 1, 2);
        m_grid->addWidget(m_to, row++, 0, 1, 2);
    }
    // Left alignment keeps the button at its own width instead of filling the column.
    m_grid->addWidget(m_refresh, row, 0, Qt::AlignLeft);
}

} // namespace erp

#include "moc_report_filter_bar.cpp"
