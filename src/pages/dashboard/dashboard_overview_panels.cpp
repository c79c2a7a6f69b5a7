/*
 * Builds the panels below the metric cards from the figures already stored, without reading
 * anything itself. Job cards, products, bills and payments arrive as maps read by key, and each
 * list is cut to its first three entries in the order the snapshot gives. Nothing is updated in
 * place: a change of figures goes through rebuild(), which calls these builders again. The sales
 * panel also records its chart in the member that salesChart() returns, which is why it alone
 * among the panel builders is not const.
 */
#include "pages/dashboard/dashboard_overview.h"

#include "pages/dashboard/dashboard_format.h"
#include "pages/dashboard/dashboard_sales_chart.h"
#include "pages/dashboard/dashboard_tile.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/material_icons.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

// The fallback, empty unless given, replaces a value that Lenient does not count as present. A
// missing key yields an invalid QVariant, which goes through the same check.
QString textOr(const QVariantMap &row, const char *key, const QString &fallback = {})
{
    const QVariant value = row.value(QLatin1String(key));
    return Lenient::isPresent(value) ? value.toString() : fallback;
}

// Installs the layout on the panel, so call it once for each panel: a widget holds only one.
// rebuild() takes the workflow panel's padding off as a fixed 32, so a change to the side margins
// here has to be matched there.
QVBoxLayout *panelColumn(QWidget *panel)
{
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceLarge, ThemePalette::kSpaceWide,
                               ThemePalette::kSpaceLarge);
    column->setSpacing(ThemePalette::kSpaceSmall);
    return column;
}

QLabel *emptyLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("empty-line"));
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    return label;
}

} // namespace

// A target of zero or less counts as none, and the text, the bar and the caption each test for it
// before using it, which also keeps the divisions away from zero. With sales of 45,000 against
// 60,000 the bar stands at 750 of 1000 and the caption says 75%.
QWidget *DashboardOverview::salesPanel(QWidget *parent)
{
    const double sales = m_figures.snapshot.monthSales;
    const double target = m_figures.salesTarget;
    auto *panel = new DashboardTile({}, parent);
    panel->setProperty("panel", QStringLiteral("sales"));
    QVBoxLayout *column = panelColumn(panel);
    column->addWidget(heading(QStringLiteral("Monthly Invoice vs Target"), QStringLiteral("bar_chart"), {}, panel));

    auto *line = new QHBoxLayout;
    auto *figures = new QLabel(MoneyText::screenCompact(sales) + QStringLiteral(" / ") +
                                   (target > 0 ? MoneyText::screenCompact(target) : QStringLiteral("No target")),
                               panel);
    figures->setObjectName(QStringLiteral("sales-against-target"));
    QFont bold = figures->font();
    bold.setBold(true);
    figures->setFont(bold);
    line->addWidget(figures, 1);
    // Present without a target too, since the caption then asks the user to set one.
    auto *edit = new QToolButton(panel);
    edit->setObjectName(QStringLiteral("edit-target"));
    MaterialIcons::setButtonIcon(edit, QStringLiteral("edit"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QStringLiteral("\u270E"));
    edit->setToolTip(QStringLiteral("Edit monthly target"));
    // The panel is the context, so the connection ends with it at the next rebuild.
    connect(edit, &QToolButton::clicked, panel, [this] {
        if (m_actions.editTarget)
            m_actions.editTarget();
    });
    line->addWidget(edit);
    column->addLayout(line);

    auto *progress = new QProgressBar(panel);
    progress->setObjectName(QStringLiteral("target-progress"));
    // A thousand steps let the bar move in tenths of a percent: 27,400 of 60,000 becomes 457.
    progress->setRange(0, 1000);
    progress->setTextVisible(false);
    progress->setFixedHeight(9);
    // The ratio is held between 0 and 1 before scaling, so negative sales leave the bar empty and
    // sales above the target leave it full.
    progress->setValue(target > 0 ? static_cast<int>(std::lround(std::clamp(sales / target, 0.0, 1.0) * 1000)) : 0);
    column->addWidget(progress);

    // Not limited like the bar: 75,000 against 60,000 reads 125%, and negative sales give a
    // negative percentage.
    auto *caption = new QLabel(target > 0 ? QStringLiteral("%1% of target").arg(std::llround(sales / target * 100.0))
                                          : QStringLiteral("Set a target to track progress"),
                               panel);
    caption->setObjectName(QStringLiteral("target-caption"));
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    column->addWidget(caption);

    // The panel owns the chart. The member only points at it, and rebuild() clears that pointer
    // before the content goes.
    m_chart = new DashboardSalesChart(panel);
    // The target is passed on unchanged, so the chart also receives a zero when none is set.
    m_chart->setData(m_figures.snapshot.salesTrend, target, m_figures.month);
    column->addWidget(m_chart);
    return panel;
}

// The inner width is handed in because a widget that has just been created has not been laid out
// and cannot tell its final width. It decides only how many tiles share a row.
QWidget *DashboardOverview::workflowPanel(int innerWidth, QWidget *parent) const
{
    const BusinessDashboardSnapshot &snapshot = m_figures.snapshot;
    auto *panel = new DashboardTile({}, parent);
    panel->setProperty("panel", QStringLiteral("workflow"));
    QVBoxLayout *column = panelColumn(panel);
    // The heading and all the tiles lead to the same screen, so they share this callback; a click
    // on one stage does not pass on which stage it was.
    const auto openJobCards = [this] { go(NavigationTarget::ServiceJobCards); };
    column->addWidget(
        heading(QStringLiteral("Service Workflow \u2022 All branches"), QStringLiteral("build"), openJobCards, panel));

    // One entry describes one stage, and the loop below does the rest, so a further stage needs
    // only another entry in the list.
    struct Tile {
        QString label;
        QString icon;
        int count;
        QString detail;
        ThemeColor background;
        ThemeColor border;
    };
    // The waiting tile also shows three separate counts as its detail. They are taken as they
    // come, and nothing here checks that they add up to the waiting count.
    const QList<Tile> tiles = {
        {QStringLiteral("Work in Process"),
         QStringLiteral("engineering"),
         snapshot.workInProcessJobs,
         {},
         ThemeColor::InfoTint,
         ThemeColor::InfoBorder},
        {QStringLiteral("Waiting"), QStringLiteral("hourglass_top"), snapshot.waitingJobs,
         QStringLiteral("Approval %1 \u2022 Parts %2 \u2022 Warranty %3")
             .arg(snapshot.awaitingApprovalJobs)
             .arg(snapshot.awaitingPartsJobs)
             .arg(snapshot.awaitingWarrantyJobs),
         ThemeColor::PendingTint, ThemeColor::PendingBorder},
        {QStringLiteral("Ready"),
         QStringLiteral("task_alt"),
         snapshot.readyJobs,
         {},
         ThemeColor::SuccessTint,
         ThemeColor::SuccessBorder},
        {QStringLiteral("Delivery / Done"), QStringLiteral("local_shipping"), snapshot.deliveryJobs,
         QStringLiteral("Invoiced / Done"), ThemeColor::DoneTint, ThemeColor::DoneBorder},
    };
    // At 340 the four tiles form two rows of two; at 339 they stand in one column.
    const int perRow = innerWidth >= 340 ? 2 : 1;
    auto *grid = new QGridLayout;
    grid->setSpacing(ThemePalette::kSpaceSmall);
    // Tiles fill the grid in list order: with two per row, index 2 goes to row 1, column 0.
    for (int i = 0; i < tiles.size(); ++i) {
        const Tile &tile = tiles.at(i);
        auto *box = new DashboardTile(openJobCards, panel);
        box->setTint(tile.background, tile.border);
        box->setProperty("workflowTile", tile.label);
        // Holds for tiles without a detail line as well, which keeps short and long tiles closer
        // in height.
        box->setMinimumHeight(148);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(ThemePalette::kSpaceMedium, 10, ThemePalette::kSpaceMedium, 10);
        auto *label = new QLabel(tile.label, box);
        label->setWordWrap(true);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // The icon takes a darker shade of the tile's border colour. A factor of 150 divides the
        // colour's brightness by 1.5, so 240 becomes 160.
        QLabel *icon =
            MaterialIcons::label(tile.icon, ThemePalette::color(tile.border).darker(150), 22, QString(), box);
        icon->setObjectName(QStringLiteral("workflow-icon"));
        auto *top = new QHBoxLayout;
        top->setSpacing(ThemePalette::kSpaceSmall);
        top->addWidget(icon, 0, Qt::AlignTop);
        top->addWidget(label, 1);
        auto *count = new QLabel(QString::number(tile.count), box);
        count->setObjectName(QStringLiteral("workflow-count"));
        ThemePalette::applyFont(count, ThemeFont::WorkflowCount, true);
        inner->addLayout(top);
        inner->addWidget(count);
        // Without a detail the label is left out altogether, so no empty line takes up space.
        if (!tile.detail.isEmpty()) {
            auto *detail = new QLabel(tile.detail, box);
            detail->setObjectName(QStringLiteral("workflow-detail"));
            detail->setWordWrap(true);
            ThemePalette::applyFont(detail, ThemeFont::Fine, false);
            inner->addWidget(detail);
        }
        // When a neighbour makes the row taller, the spare height goes below the text instead of
        // between its lines.
        inner->addStretch(1);
        grid->addWidget(box, i / perRow, i % perRow);
    }
    column->addLayout(grid);
    return panel;
}

// Works from its arguments alone. Whether `alertColor` is set decides the icon, its colour and its
// substitute character together, so a caller cannot mix the two kinds of row.
QWidget *DashboardOverview::smallRow(const QString &title, const QString &detail, std::optional<ThemeColor> alertColor,
                                     QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("small-row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, ThemePalette::kSpaceHairline, 0, ThemePalette::kSpaceHairline);
    QLabel *icon = alertColor
                       ? MaterialIcons::label(QStringLiteral("warning"), ThemePalette::color(*alertColor), 20,
                                              QStringLiteral("\u26A0"), row)
                       : MaterialIcons::label(QStringLiteral("build"), ThemePalette::color(ThemeColor::TextSecondary),
                                              20, QStringLiteral("\u2699"), row);
    // One width for both icons lines up the titles of all rows.
    icon->setFixedWidth(20);
    if (alertColor)
        icon->setStyleSheet(ThemePalette::textStyle(*alertColor));
    // Kept at the top so that the icon stays beside the title when the detail wraps onto more
    // lines.
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("small-row-title"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    auto *detailLabel = new QLabel(detail, row);
    detailLabel->setObjectName(QStringLiteral("small-row-detail"));
    detailLabel->setWordWrap(true);
    detailLabel->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    texts->addWidget(titleLabel);
    texts->addWidget(detailLabel);
    layout->addLayout(texts, 1);
    return row;
}

// Puts two tiles into one plain box, which lets rebuild() place them as a single column beside or
// below the other panels. The box has no margins, so the tiles' edges line up with its own.
QWidget *DashboardOverview::rightPanel(QWidget *parent) const
{
    const BusinessDashboardSnapshot &snapshot = m_figures.snapshot;
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceMedium);

    auto *priority = new DashboardTile({}, box);
    priority->setProperty("panel", QStringLiteral("priority"));
    QVBoxLayout *priorityColumn = panelColumn(priority);
    priorityColumn->addWidget(heading(
        QStringLiteral("Priority Job Cards"), QStringLiteral("checklist"),
        [this] { go(NavigationTarget::ServiceJobCards); }, priority));
    for (const QVariantMap &job : snapshot.priorityJobCards.mid(0, 3)) {
        priorityColumn->addWidget(
            smallRow(textOr(job, "job_card_number", QStringLiteral("Job Card")),
                     textOr(job, "customer_name") + QStringLiteral(" \u2022 ") + textOr(job, "job_status"),
                     std::nullopt, priority));
    }
    // Tells an empty list apart from a panel that has not been filled.
    if (snapshot.priorityJobCards.isEmpty())
        priorityColumn->addWidget(emptyLine(QStringLiteral("No waiting or ready Job Cards."), priority));
    column->addWidget(priority);

    auto *alerts = new DashboardTile({}, box);
    alerts->setProperty("panel", QStringLiteral("stock"));
    QVBoxLayout *alertColumn = panelColumn(alerts);
    alertColumn->addWidget(heading(
        QStringLiteral("Inventory Alerts"), QStringLiteral("inventory_2"),
        [this] { go(NavigationTarget::InventoryProduct); }, alerts));
    for (const QVariantMap &product : snapshot.stockAlerts.mid(0, 3)) {
        alertColumn->addWidget(smallRow(textOr(product, "name", QStringLiteral("Item")),
                                        QStringLiteral("%1 in stock \u2022 minimum %2")
                                            .arg(Lenient::toInt(product.value(QStringLiteral("stock"))))
                                            .arg(Lenient::toInt(product.value(QStringLiteral("minimum_stock")))),
                                        ThemeColor::Alert, alerts));
    }
    if (snapshot.stockAlerts.isEmpty())
        alertColumn->addWidget(emptyLine(QStringLiteral("No items below minimum stock."), alerts));
    column->addWidget(alerts);
    return box;
}

// Each row is a widget with its own grid, so columns line up from row to row only because every
// row uses the same shares. Of a free width of 650 the date gets about 100 and the number about
// 150.
void DashboardOverview::addActivityRow(QLayout *layout, const QString &date, const QString &label,
                                       const QString &number, const QString &party, const QString &amount,
                                       QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("activity-row"));
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, ThemePalette::kSpaceTight, 0, ThemePalette::kSpaceTight);
    const QStringList cells = {date, label, number, party, amount};
    // Needs one entry for each cell, as the loop reads it with the cell's index.
    const int shares[] = {2, 3, 3, 3, 2};
    for (int i = 0; i < cells.size(); ++i) {
        auto *cell = new QLabel(cells.at(i), row);
        cell->setObjectName(QStringLiteral("activity-cell%1").arg(i));
        // Index 4 is the amount. If the cells are reordered, this test has to move with it.
        if (i == 4) {
            QFont bold = cell->font();
            bold.setBold(true);
            cell->setFont(bold);
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        grid->addWidget(cell, 0, i);
        grid->setColumnStretch(i, shares[i]);
    }
    layout->addWidget(row);
}

// Lists up to three bills and then up to three payments. The two are not merged by date, so a
// newer payment still stands below an older bill.
QWidget *DashboardOverview::activityPanel(QWidget *parent) const
{
    const BusinessDashboardSnapshot &snapshot = m_figures.snapshot;
    auto *panel = new DashboardTile({}, parent);
    panel->setProperty("panel", QStringLiteral("activity"));
    QVBoxLayout *column = panelColumn(panel);
    column->addWidget(heading(QStringLiteral("Recent Activity"), QStringLiteral("history"), {}, panel));
    auto *divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(ThemePalette::textStyle(ThemeColor::Border));
    column->addWidget(divider);
    // The line appears only when both lists are empty; if just one is, the other's rows stand
    // alone.
    if (snapshot.recentBills.isEmpty() && snapshot.recentPayments.isEmpty())
        column->addWidget(emptyLine(QStringLiteral("No recent bills or receipts."), panel));
    for (const QVariantMap &bill : snapshot.recentBills.mid(0, 3)) {
        const QVariant date = bill.value(QStringLiteral("bill_date"));
        addActivityRow(column, AppDate::formatDateTime(date, Lenient::toText(date)), QStringLiteral("Invoice"),
                       textOr(bill, "bill_number"), textOr(bill, "customer_name"),
                       MoneyText::screenCompact(Lenient::toDouble(bill.value(QStringLiteral("grand_total")))), panel);
    }
    // Payments pass an empty party. Its cell is still created, which keeps the amount in the fifth
    // column, in line with the bills.
    for (const QVariantMap &payment : snapshot.recentPayments.mid(0, 3)) {
        const QVariant date = payment.value(QStringLiteral("payment_date"));
        addActivityRow(column, AppDate::formatDateTime(date, Lenient::toText(date)), QStringLiteral("Payment Received"),
                       textOr(payment, "receipt_number"), QString(),
                       MoneyText::screenCompact(Lenient::toDouble(payment.value(QStringLiteral("amount")))), panel);
    }
    return panel;
}

} // namespace erp
