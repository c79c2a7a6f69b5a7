/*
 * Builds the P&L tab as one scrolling column of cards, made afresh from the figures each time
 * showFigures runs. That method keeps the checks in m_checks, lays out the metric rows and has
 * categoryCard, resultCard and reconciliationCard make the larger cards. showChecks can follow
 * later and swaps only the reconciliation card, inside the m_checkSlot layout, leaving the rest of
 * the column as it is. Both paths end in reconciliationCard, which reads m_checks, so that field
 * has to be set before the card is built.
 */
#include "pages/reports/profit_loss_tab.h"

#include "models/reports/profit_loss_figures.h"
#include "widgets/material_icons.h"
#include "widgets/reports/report_cells.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace erp {

namespace {

// The same name goes to the frame and to its style sheet, so a style that selects by object name
// finds this frame.
QFrame *card(const QString &name, ThemeColor background, ThemeColor border, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(ThemePalette::cardStyle(name, background, border));
    return frame;
}

// A style sheet set on a card also reaches its children, and QLabel is itself a QFrame, so the
// label clears its own border and background. Word wrap lets long texts such as the profit rule
// grow downwards instead of widening the column.
QLabel *plain(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    return label;
}

} // namespace

ProfitLossTab::ProfitLossTab(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("profit-loss-tab"));
    // The content follows the viewport's width, which makes the rows wrap. With the horizontal bar
    // off, anything wider could not be scrolled to.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ProfitLossTab::showFigures(const ProfitLossFigures &f, const std::optional<QList<ReconciliationCheck>> &checks)
{
    // A call without checks clears the earlier ones, so results worked out for old figures do not
    // stay beside new ones.
    m_checks = checks;
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, ThemePalette::kSpaceMedium, 0, ThemePalette::kSpaceMedium);
    column->setSpacing(ThemePalette::kSpaceMedium);

    // No warning is added when the helper gives null; the column then starts with the revenue
    // cards.
    if (QFrame *warning = ReportCells::returnCostWarning(f.returnLinesWithoutCost, content))
        column->addWidget(warning);

    using Options = ReportCells::MetricOptions;
    const auto metric = [content](const QString &title, double value, Options options = {}) {
        return ReportCells::metric(title, value, options, content);
    };
    // Zero counts as a good result: 0.0 is shown in the Success colour, -0.01 in the Danger
    // colour.
    const auto signColored = [](double value) {
        Options options;
        options.color = value >= 0.0 ? ThemeColor::Success : ThemeColor::Danger;
        return options;
    };

    // Totals here and in the rows below come from the figures' own methods; the tab does no sums
    // itself.
    column->addWidget(ReportCells::wrapMetrics({metric(QStringLiteral("Sales Revenue"), f.salesRevenue),
                                                metric(QStringLiteral("Service Revenue"), f.serviceRevenue),
                                                metric(QStringLiteral("E-Sevai / Xerox Income"), f.esavaiRevenue),
                                                metric(QStringLiteral("Developer Income"), f.developerRevenue),
                                                metric(QStringLiteral("Total Revenue"), f.totalRevenue()),
                                                metric(QStringLiteral("GST Collected"), f.gstCollected)},
                                               content));
    column->addWidget(ReportCells::note(ProfitLossFigures::kCostBasisNote, QStringLiteral("cost-basis-note"), content));
    column->addWidget(ReportCells::wrapMetrics(
        {metric(QStringLiteral("Product Cost"), f.salesProductCost),
         metric(QStringLiteral("Service Parts Cost"), f.serviceProductCost),
         metric(QStringLiteral("COGS"), f.costOfGoods()),
         metric(QStringLiteral("Gross Profit"), f.grossProfit(), signColored(f.grossProfit()))},
        content));
    Options payroll;
    payroll.subtitle = QStringLiteral("Salary after absence; includes advance recovery");
    Options interest;
    interest.subtitle = QStringLiteral("Interest only; loan principal repayment is excluded from P&L");
    column->addWidget(
        ReportCells::wrapMetrics({metric(QStringLiteral("General Expenses"), f.generalExpenses),
                                  metric(QStringLiteral("Payroll Expense"), f.payrollExpense, payroll),
                                  metric(QStringLiteral("Site Fund Expenses"), f.siteExpense),
                                  metric(QStringLiteral("E-Sevai Expenses"), f.esavaiExpense),
                                  metric(QStringLiteral("Loan Interest Expense"), f.loanInterestExpense, interest),
                                  metric(QStringLiteral("Operating Expenses"), f.operatingExpense())},
                                 content));
    column->addWidget(categoryCard(f, content));
    column->addWidget(resultCard(f.netProfit(), content));
    // This drops the pointer to the previous slot, which still belongs to the old content and is
    // deleted with it below. The new slot holds exactly one item, the card, and showChecks relies
    // on that when it takes item 0.
    m_checkSlot = new QVBoxLayout;
    m_checkSlot->setContentsMargins(0, 0, 0, 0);
    m_checkSlot->addWidget(reconciliationCard(content));
    column->addLayout(m_checkSlot);

    QFrame *rule = card(QStringLiteral("profit-rule-card"), ThemeColor::InfoTint, ThemeColor::InfoBorder, content);
    auto *ruleLayout = new QVBoxLayout(rule);
    ruleLayout->addWidget(plain(kProfitRule, QStringLiteral("profit-rule"), rule));
    column->addWidget(rule);
    // The stretch takes up spare height, so the cards stay together at the top of a tall window.
    column->addStretch();

    // The old content goes with its widgets.
    delete takeWidget();
    // On the first call there is no old content, and deleting null does nothing. The scroll area
    // owns the new content from here on.
    setWidget(content);
}

// Before the first showFigures there is no slot, so the checks are only stored, and showFigures
// then puts its own argument in their place.
void ProfitLossTab::showChecks(const std::optional<QList<ReconciliationCheck>> &checks)
{
    m_checks = checks;
    if (!m_checkSlot)
        return;
    // The slot belongs to the layout of the current content, so the new card gets that same widget
    // as its parent.
    QWidget *holder = widget();
    // takeAt hands the layout item to the caller, and deleting the item does not delete its
    // widget. Both are therefore deleted here, the widget first because it is reached through the
    // item.
    if (QLayoutItem *old = m_checkSlot->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    m_checkSlot->addWidget(reconciliationCard(holder));
}

// The card has three states: no checks yet (neutral colours, no icon, no chips), reconciled
// (success colours) and not reconciled (pending colours). The last two also list the checks as
// chips.
QWidget *ProfitLossTab::reconciliationCard(QWidget *parent)
{
    const bool known = m_checks.has_value();
    // Testing known first keeps an empty optional from being dereferenced.
    const bool reconciled = known && ReportReconciliation::reconciled(*m_checks);
    const QString name = QStringLiteral("reconciliation-card");
    QFrame *box = !known       ? card(name, ThemeColor::Surface, ThemeColor::Border, parent)
                  : reconciled ? card(name, ThemeColor::SuccessTint, ThemeColor::SuccessBorder, parent)
                               : card(name, ThemeColor::PendingTint, ThemeColor::PendingBorder, parent);
    // While the checks are pending both properties are false, so "reconciled" being false means a
    // mismatch only when "checked" is true.
    box->setProperty("checked", known);
    box->setProperty("reconciled", reconciled);
    auto *layout = new QVBoxLayout(box);

    auto *top = new QHBoxLayout;
    if (known) {
        top->addWidget(reconciled
                           ? MaterialIcons::label(QStringLiteral("verified"), ThemePalette::color(ThemeColor::Success),
                                                  24, QStringLiteral("✓"), box)
                           : MaterialIcons::label(QStringLiteral("warning"), ThemePalette::color(ThemeColor::Alert), 24,
                                                  QStringLiteral("!"), box));
    }
    auto *heading = plain(kReconciliationHeading, QStringLiteral("reconciliation-heading"), box);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    top->addWidget(heading, 1);
    layout->addLayout(top);

    const QString text = !known       ? kChecking
                         : reconciled ? ReportReconciliation::kReconciled
                                      : ReportReconciliation::kMismatch;
    auto *line = plain(text, QStringLiteral("reconciliation-text"), box);
    // Setting a style sheet replaces the one plain() gave the label, so the border and background
    // rules have to be repeated with the muted colour.
    if (!known)
        line->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted) +
                            QStringLiteral(" border: none; background: transparent;"));
    layout->addWidget(line);
    // Past this point m_checks holds a list, which the loop below dereferences.
    if (!known)
        return box;

    auto *chips = new QWidget(box);
    // One sheet on the holder styles every chip. The selector names the chip, so the labels inside
    // do not get the rounded border too.
    chips->setStyleSheet(QStringLiteral("QWidget#reconciliation-chip { background: %1; border: 1px solid %2; "
                                        "border-radius: 12px; }")
                             .arg(ThemePalette::css(ThemeColor::Surface), ThemePalette::css(ThemeColor::Border)));
    auto *flow = new WrapLayout(chips, ReportCells::kMetricGap);
    // Passed and failed checks both get a chip, in list order, so a mismatch can be traced to the
    // check behind it.
    for (const ReconciliationCheck &check : *m_checks) {
        auto *chip = new QWidget(chips);
        chip->setObjectName(QStringLiteral("reconciliation-chip"));
        // Makes Qt paint the style sheet's background and border on this bare QWidget.
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setProperty("checkName", check.name);
        chip->setProperty("passed", check.passed);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(ThemePalette::kSpaceSmall, ThemePalette::kSpaceTight, ThemePalette::kSpaceMedium,
                                ThemePalette::kSpaceTight);
        row->setSpacing(ThemePalette::kSpaceTight);
        row->addWidget(
            check.passed ? MaterialIcons::label(QStringLiteral("check_circle"),
                                                ThemePalette::color(ThemeColor::Success), 18, QStringLiteral("✓"), chip)
                         : MaterialIcons::label(QStringLiteral("error"), ThemePalette::color(ThemeColor::Danger), 18,
                                                QStringLiteral("✗"), chip));
        // Not made with plain(), which turns on word wrap: this text stays on one line and the
        // chip is as wide as it needs.
        auto *label = new QLabel(check.name, chip);
        label->setObjectName(QStringLiteral("reconciliation-check-name"));
        label->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        row->addWidget(label);
        flow->addWidget(chip);
    }
    layout->addWidget(chips);
    return box;
}

// The rows and the total are separate values in the figures: the chips show categoryRows, while
// the last line shows generalExpenses, the amount also on the General Expenses card.
QWidget *ProfitLossTab::categoryCard(const ProfitLossFigures &f, QWidget *parent)
{
    QFrame *box = card(QStringLiteral("expense-category-card"), ThemeColor::Surface, ThemeColor::Border, parent);
    auto *layout = new QVBoxLayout(box);
    auto *heading =
        plain(QStringLiteral("General Expense Category Breakdown"), QStringLiteral("category-heading"), box);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    layout->addWidget(heading);
    // With no rows the card ends after this message and shows no total line.
    if (f.categoryRows.isEmpty()) {
        layout->addWidget(plain(QStringLiteral("No active general expenses for this filter."),
                                QStringLiteral("category-empty"), box));
        return box;
    }
    auto *chips = new QWidget(box);
    chips->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *flow = new WrapLayout(chips, ReportCells::kMetricGap);
    for (const ExpenseCategoryRow &row : f.categoryRows) {
        const QString text = row.category + QStringLiteral(": ") + ReportCells::money(row.amount);
        auto *chip = new QLabel(chips);
        chip->setObjectName(QStringLiteral("category-chip"));
        // The visible text may be cut below, so the whole text is kept in this property and in the
        // tooltip.
        chip->setProperty("fullText", text);
        chip->setToolTip(text);
        // Cut a long category with an ellipsis rather than widen the card.
        constexpr int kChipTextWidth = 260;
        // The limit covers the text alone. Padding of 10 and a border of 1 on each side come on
        // top, so a cut chip is about 260 + 20 + 2 = 282 pixels wide.
        chip->setText(chip->fontMetrics().elidedText(text, Qt::ElideRight, kChipTextWidth));
        chip->setStyleSheet(
            QStringLiteral("QLabel#category-chip { background: %1; border: 1px solid %2; "
                           "border-radius: 12px; padding: 4px 10px; }")
                .arg(ThemePalette::css(ThemeColor::InfoTint), ThemePalette::css(ThemeColor::InfoBorder)));
        flow->addWidget(chip);
    }
    layout->addWidget(chips);
    layout->addWidget(plain(QStringLiteral("Category total: ") + ReportCells::money(f.generalExpenses),
                            QStringLiteral("category-total"), box));
    return box;
}

// Breaking even is shown as a profit. A net of 0.0 gives the success colours and the upward icon;
// -250.0 gives a warning tint with a danger border, danger text and the downward icon.
QWidget *ProfitLossTab::resultCard(double netProfit, QWidget *parent)
{
    const bool profit = netProfit >= 0.0;
    const ThemeColor tone = profit ? ThemeColor::Success : ThemeColor::Danger;
    QFrame *box = card(QStringLiteral("net-result-card"), profit ? ThemeColor::SuccessTint : ThemeColor::WarningTint,
                       profit ? ThemeColor::SuccessBorder : ThemeColor::Danger, parent);
    box->setProperty("profit", profit);
    auto *layout = new QHBoxLayout(box);
    auto *texts = new QVBoxLayout;
    auto *heading = plain(QStringLiteral("NET PROFIT / LOSS"), QStringLiteral("net-result-heading"), box);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    auto *amount = plain(ReportCells::money(netProfit), QStringLiteral("net-result-value"), box);
    ThemePalette::applyFont(amount, ThemeFont::DashboardTitle, true);
    // This replaces the sheet set by plain(), so the border and background rules are repeated
    // beside the colour.
    amount->setStyleSheet(ThemePalette::textStyle(tone) + QStringLiteral(" border: none; background: transparent;"));
    texts->addWidget(heading);
    texts->addWidget(amount);
    // The stretch gives the texts the spare width and pushes the icon to the far edge.
    layout->addLayout(texts, 1);
    layout->addWidget(MaterialIcons::label(profit ? QStringLiteral("trending_up") : QStringLiteral("trending_down"),
                                           ThemePalette::color(tone), 48,
                                           profit ? QStringLiteral("▲") : QStringLiteral("▼"), box));
    return box;
}

} // namespace erp

#include "moc_profit_loss_tab.cpp"
