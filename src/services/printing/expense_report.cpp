/*
 * Lays one expense Content out twice: sheets() builds two worksheets as rows of cells, and
 * document() builds a landscape page description. workbook() and pdf() hand those to the writers
 * that turn them into bytes. Both layouts take the totals from `figures` and the history lines
 * from `shown` as given, without adding anything up again, so the caller has to supply a matching
 * pair. The workbook receives the amounts themselves, while the PDF receives them as MoneyText
 * strings.
 */
#include "services/printing/expense_report.h"

#include "models/accounts/expense_history_rules.h"
#include "utils/money.h"
#include "utils/money_text.h"

namespace erp {

namespace {

using Rules = ExpenseHistoryRules;

QString text(const Row &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

// Whatever Rules::isCancelled does not accept counts as ACTIVE, so the column never stays blank.
QString status(const Row &row)
{
    return Rules::isCancelled(row) ? QStringLiteral("CANCELLED") : QStringLiteral("ACTIVE");
}

} // namespace

QString ExpenseReport::title(const Content &content)
{
    return content.businessName + QStringLiteral(" - EXPENSE REPORT");
}

QList<XlsxWorkbookWriter::Sheet> ExpenseReport::sheets(const Content &content)
{
    const ExpenseHistoryStore::Figures &figures = content.figures;
    XlsxWorkbookWriter::Sheet totals{QStringLiteral("Category Totals"), {}};
    // The title row, the overall figures and the column headings take the first three rows, so the
    // categories start on the fourth.
    totals.rows = {
        {title(content), content.filterLabel},
        {QStringLiteral("Total Expense"), figures.overallTotal, QStringLiteral("Active Entries"), figures.activeCount},
        {QStringLiteral("Category"), QStringLiteral("Total")}};
    for (const auto &[category, total] : figures.categoryTotals)
        totals.rows.append({category, total});

    XlsxWorkbookWriter::Sheet history{QStringLiteral("Expense History"), {}};
    history.rows.reserve(content.shown.size() + 1);
    // These nine headings pair by position with the nine cells appended in the loop below; a
    // column added to one needs its partner in the other.
    history.rows.append({QStringLiteral("Date"), QStringLiteral("Category"), QStringLiteral("Description"),
                         QStringLiteral("Amount"), QStringLiteral("Payment Mode"), QStringLiteral("Branch"),
                         QStringLiteral("Reference"), QStringLiteral("Notes"), QStringLiteral("Status")});
    // Cancelled rows are not skipped, and the Status cell is what tells them apart. With nothing
    // shown, the sheet is left with its headings alone.
    for (const Row &row : content.shown) {
        history.rows.append({Rules::rowDate(row), Rules::rowCategory(row), text(row, "description"),
                             Rules::rowAmount(row), text(row, "payment_mode"), text(row, "branch"),
                             text(row, "reference_number"), text(row, "notes"), status(row)});
    }
    return {totals, history};
}

QByteArray ExpenseReport::workbook(const Content &content)
{
    return XlsxWorkbookWriter::write(sheets(content));
}

A4LandscapeReport::Document ExpenseReport::document(const Content &content)
{
    using Block = A4LandscapeReport::Block;
    const ExpenseHistoryStore::Figures &figures = content.figures;
    A4LandscapeReport::Document document;
    document.title = title(content);
    document.margin = 24;
    document.header = {Block::line(title(content), 18, true), Block::space(4), Block::line(content.filterLabel, 9),
                       Block::space(8)};
    document.pageNumbers = true;
    document.footerPoints = 8;

    // The grid takes text cells, so the totals are formatted here, in the order `figures` lists
    // them.
    QList<QStringList> totals;
    for (const auto &[category, total] : figures.categoryTotals)
        totals.append({category, MoneyText::reportPdf(total)});
    document.body = {
        Block::strip({{QStringLiteral("Total Expense"), 10, true},
                      {MoneyText::reportPdf(figures.overallTotal), 10, true},
                      {QString::number(figures.activeCount) + QStringLiteral(" active entries"), 10, false}}),
        Block::space(12),
        Block::line(QStringLiteral("Category-wise Expense Total"), 12, true),
        Block::space(6),
        Block::grid({{QStringLiteral("Category"), 3}, {QStringLiteral("Total"), 1}}, totals, 8, 8),
        Block::space(14),
        Block::line(QStringLiteral("Expense History"), 12, true),
        Block::space(6)};
    // The totals above are still printed when the filter shows no rows; a sentence then stands
    // where the history grid would be.
    if (content.shown.isEmpty()) {
        document.body.append(Block::line(QStringLiteral("No expense history for this filter."), 9));
        return document;
    }
    QList<QStringList> rows;
    rows.reserve(content.shown.size());
    for (const Row &row : content.shown) {
        // Eight cells, in the order of the grid's headings below. Notes go into the workbook but
        // not onto the page.
        rows.append({Rules::rowDate(row), Rules::rowCategory(row), text(row, "description"),
                     MoneyText::reportPdf(Rules::rowAmount(row)), text(row, "payment_mode"), text(row, "branch"),
                     text(row, "reference_number"), status(row)});
    }
    document.body.append(Block::grid({{QStringLiteral("Date"), 0.9},
                                      {QStringLiteral("Category"), 1.4},
                                      {QStringLiteral("Description"), 2.6},
                                      {QStringLiteral("Amount"), 1},
                                      {QStringLiteral("Mode"), 0.9},
                                      {QStringLiteral("Branch"), 1.2},
                                      {QStringLiteral("Reference"), 1.2},
                                      {QStringLiteral("Status"), 0.9}},
                                     rows, 7, 6.5));
    return document;
}

QByteArray ExpenseReport::pdf(const Content &content)
{
    return A4LandscapeReport::pdf(document(content));
}

} // namespace erp
