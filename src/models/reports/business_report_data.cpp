/*
 * Gives the report tables their rows and derived figures for bills, purchases, stock, trends and
 * return lines. Bill and purchase lines keep stored columns as cells of a shared buffer, and a
 * page function turns a slice of such lines into keyed rows. Optional keys for returns and job
 * cards are added when the line carries them. Purchase and stock figures are worked out from row
 * values, with fallbacks for absent columns. Trend contributions are gathered in a map by period
 * and branch, which must be filled before it is turned into rows.
 */
#include "models/reports/business_report_data.h"

#include "models/products/inventory_stock_rules.h"
#include "models/reports/business_report_rules.h"
#include "models/reports/report_row_rules.h"
#include "models/returns/return_rules.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <bit>
#include <cmath>

namespace erp {

namespace {

// At most `limit` lines from `offset` on, as rows.
template <typename Line> Rows pageOf(const QList<Line> &lines, qsizetype offset, qsizetype limit)
{
    Rows page;
    const qsizetype first = std::clamp<qsizetype>(offset, 0, lines.size());
    const qsizetype last = limit < 0 ? lines.size() : std::min(lines.size(), first + limit);
    page.reserve(last - first);
    for (qsizetype i = first; i < last; ++i)
        page.append(lines.at(i).toRow());
    return page;
}

} // namespace

QVariant ReportBillLine::value(const Cell &cell) const
{
    // A line without a buffer reads each column as a null value rather than dereferencing the
    // missing buffer.
    return cells ? cells->value(cell) : QVariant();
}

double ReportBillLine::lenientNumber(const Cell &cell) const
{
    // A Real cell keeps the bits of its double in the integer field `number`, so it must be
    // bit-cast; a plain conversion would give a meaningless large number. Types not handled here
    // take the slower way through a QVariant.
    switch (cell.type) {
    case ReportStoredCells::Type::Null:
        return 0.0;
    case ReportStoredCells::Type::Integer:
        return double(cell.number);
    case ReportStoredCells::Type::Real: {
        const double number = std::bit_cast<double>(cell.number);
        // NaN counts as 0 here, while reportNumber passes it on. Keep the two apart, since each
        // has to match the function it stands in for.
        return std::isnan(number) ? 0.0 : number;
    }
    default:
        return Lenient::toDouble(value(cell));
    }
}

double ReportBillLine::reportNumber(const Cell &cell) const
{
    switch (cell.type) {
    case ReportStoredCells::Type::Null:
        return 0.0;
    case ReportStoredCells::Type::Integer:
        return double(cell.number);
    case ReportStoredCells::Type::Real:
        return std::bit_cast<double>(cell.number);
    default:
        return ReportRowRules::n(value(cell));
    }
}

Row ReportBillLine::toRow() const
{
    Row row{{QStringLiteral("advance_paid"), value(advancePaid)},
            {QStringLiteral("bill_date"), value(billDate)},
            {QStringLiteral("bill_number"), value(billNumber)},
            {QStringLiteral("cost"), cost},
            {QStringLiteral("customer_id"), value(customerId)},
            {QStringLiteral("customer_mobile"), value(customerMobile)},
            {QStringLiteral("customer_name"), value(customerName)},
            {QStringLiteral("due"), due},
            {QStringLiteral("grand_total"), value(grandTotal)},
            {QStringLiteral("gst"), gst},
            {QStringLiteral("id"), id},
            {QStringLiteral("jid"), jid},
            {QStringLiteral("paid"), paid},
            {QStringLiteral("receipted"), receipted},
            {QStringLiteral("received_amount"), value(receivedAmount)},
            {QStringLiteral("revenue"), revenue}};
    // The return keys are left out, not set to 0, when the line has no returns, so a reader can
    // tell the two cases apart by the key.
    if (returnsApplied()) {
        row.insert(QStringLiteral("returned_amount"), returnedAmount());
        row.insert(QStringLiteral("net_total"), netTotal());
        row.insert(QStringLiteral("return_credit_applied"), returnCreditApplied());
    }
    if (hasCard()) {
        row.insert(QStringLiteral("card_id"), jid);
        // The card's cells lie side by side in the order number, category, status, so whoever
        // keeps them must store them in that order. The buffer is not checked here: a line with
        // `cardCells` set must have `cells` too.
        row.insert(QStringLiteral("job_card_number"), value(cells->kept(cardCells)));
        row.insert(QStringLiteral("service_category"), value(cells->kept(cardCells + 1)));
        row.insert(QStringLiteral("job_status"), value(cells->kept(cardCells + 2)));
    }
    return row;
}

double ReportBillLine::keptNumber(qint32 at, qint32 offset) const
{
    // `at` is the first of three neighbouring cells and `offset` picks one: with `returnCells` at
    // 6, the net total is kept cell 7. The cell must hold the bits of a double, as its type is not
    // looked at.
    return at >= 0 && cells ? std::bit_cast<double>(cells->kept(at + offset).number) : 0.0;
}

Rows BillReport::rows(const QList<ReportBillLine> &bills, qsizetype offset, qsizetype limit)
{
    return pageOf(bills, offset, limit);
}

double BillReport::serviceInvoiceReceived() const
{
    // With a total of 1000 and 1200 due the difference is -200, which is shown as 0.
    return std::max(0.0, serviceInvoiceTotal - serviceInvoiceDue);
}

ProfitLossFigures BillReport::figures() const
{
    ProfitLossFigures figures;
    figures.applyBills(sums, returns);
    return figures;
}

QVariant ReportPurchaseLine::value(const Cell &cell) const
{
    return cells ? cells->value(cell) : QVariant();
}

Row ReportPurchaseLine::toRow() const
{
    Row row{{QStringLiteral("balance"), balance},
            {QStringLiteral("bill_status"), value(billStatus)},
            {QStringLiteral("branch"), value(branch)},
            {QStringLiteral("grand_total"), value(grandTotal)},
            {QStringLiteral("id"), value(id)},
            {QStringLiteral("linked_balance_amount"), value(linkedBalanceAmount)},
            {QStringLiteral("linked_paid_amount"), value(linkedPaidAmount)},
            {QStringLiteral("paid"), paid},
            {QStringLiteral("paid_amount"), value(paidAmount)},
            {QStringLiteral("payment_mode"), value(paymentMode)},
            {QStringLiteral("purchase_date"), value(purchaseDate)},
            {QStringLiteral("purchase_number"), value(purchaseNumber)},
            {QStringLiteral("supplier_name"), value(supplierName)}};
    if (returnsApplied) {
        row.insert(QStringLiteral("returned_amount"), returnedAmount);
        row.insert(QStringLiteral("net_total"), netTotal);
        row.insert(QStringLiteral("return_credit_applied"), returnCreditApplied);
        row.insert(QStringLiteral("_returns"), returnNotes);
        // `balance_amount` comes from the return figures and is separate from `balance`, which is
        // on the row with or without returns.
        row.insert(QStringLiteral("balance_amount"), balanceAmount);
    }
    return row;
}

Rows PurchaseReport::rows(const QList<ReportPurchaseLine> &lines, qsizetype offset, qsizetype limit)
{
    return pageOf(lines, offset, limit);
}

double PurchaseReport::purchasePaid(const QVariantMap &purchase)
{
    return purchasePaid(purchase.value(QStringLiteral("linked_paid_amount")),
                        purchase.value(QStringLiteral("paid_amount")));
}

double PurchaseReport::purchasePaid(const QVariant &linkedPaid, const QVariant &paidAmount)
{
    // One or the other is taken, never their sum, so a payment recorded in both columns is not
    // counted twice.
    return ReportRowRules::n(Lenient::isPresent(linkedPaid) ? linkedPaid : paidAmount);
}

double PurchaseReport::purchaseBalance(const QVariantMap &purchase)
{
    return purchaseBalance(purchase.value(QStringLiteral("linked_balance_amount")),
                           purchase.value(QStringLiteral("grand_total")), purchasePaid(purchase));
}

double PurchaseReport::purchaseBalance(const QVariant &linkedBalance, const QVariant &grandTotal, double paid)
{
    // A linked balance is returned as it stands and may be negative; the floor of 0 applies to the
    // computed balance alone. A total of 500 with 700 paid gives 0.
    if (Lenient::isPresent(linkedBalance))
        return ReportRowRules::n(linkedBalance);
    return std::max(0.0, ReportRowRules::n(grandTotal) - paid);
}

bool InventoryReport::lowStock(const QVariantMap &product)
{
    // Whole units, as a product reads its stock.
    const auto units = [&product](const char *column) {
        const double value = ReportRowRules::n(product.value(QString::fromLatin1(column)));
        // Truncation goes toward zero, so 2.9 counts as 2 and -0.5 as 0. The finite check comes
        // first because casting NaN or infinity to an integer is undefined.
        return std::isfinite(value) ? static_cast<qint64>(std::trunc(value)) : qint64(0);
    };
    return InventoryStockRules::lowStock(units("stock"), units("minimum_stock"));
}

double InventoryReport::stockCost(const QVariantMap &product)
{
    // The presence of the key decides, not its value: a row that carries `cost_of_goods` as null
    // does not fall back to the purchase price.
    const auto cost = product.constFind(QStringLiteral("cost_of_goods"));
    return ReportRowRules::n(product.value(QStringLiteral("stock"))) *
           ReportRowRules::n(cost != product.cend() ? *cost : product.value(QStringLiteral("purchase_price")));
}

void InventoryReport::add(const QVariantMap &product)
{
    // The values use the stock with its fraction, unlike the low stock test, which uses whole
    // units.
    const double stock = ReportRowRules::n(product.value(QStringLiteral("stock")));
    stockCostValue += stockCost(product);
    potentialSaleValue += stock * ReportRowRules::n(product.value(QStringLiteral("sale_price")));
    if (lowStock(product))
        ++lowStockItems;
    products.append(product);
}

TrendRow *TrendReport::Builder::at(const QDate &day, const QVariant &branch)
{
    if (!day.isValid())
        return nullptr;
    TrendRow row;
    row.period = m_monthly ? day.toString(QStringLiteral("yyyy-MM")) : day.toString(Qt::ISODate);
    row.branch = BusinessReportRules::branchName(branch, m_headOfficeTown);
    // The period leads the key, so the map sorts by period and then by branch; year-first periods
    // such as "2024-03" sort as text in date order. Days of one month share a row in a monthly
    // report.
    const QString key = row.period + QLatin1Char('|') + row.branch;
    auto found = m_groups.find(key);
    if (found == m_groups.end())
        found = m_groups.insert(key, row);
    // A new row starts with zero figures, and the caller adds its contribution through the
    // pointer, which refers to the row inside the map.
    return &*found;
}

TrendReport TrendReport::Builder::finish()
{
    // The groups are read and not cleared. The count of return lines without a cost stays 0 here,
    // as the builder does not gather it.
    TrendReport report;
    // QMap keeps ascending key order: newest last.
    for (auto it = m_groups.cend(); it != m_groups.cbegin();)
        report.rows.append(*--it);
    return report;
}

QString ReturnLineCells::productName(const QVariant &snapshot)
{
    const QJsonDocument document = QJsonDocument::fromJson(Lenient::toText(snapshot).toUtf8());
    if (!document.isObject())
        return {};
    const QJsonValue name = document.object().value(QStringLiteral("product_name"));
    // A name stored as a number such as 12 becomes "12"; a missing name becomes empty text.
    return name.isString() ? name.toString() : name.toVariant().toString();
}

QString ReturnLineCells::noteNumber(const QVariantMap &line)
{
    return ReturnRules::noteNumber(line.value(QStringLiteral("note_number")), line.value(QStringLiteral("return_id")));
}

double ReturnLineCells::taxReversed(const QVariantMap &line)
{
    // The three taxes are added as whole paise and converted once, which avoids rounding between
    // them: 900 + 900 + 0 paise give 18 rupees.
    return Money::fromPaise(RowValue::integer(line, QStringLiteral("cgst_paise")) +
                            RowValue::integer(line, QStringLiteral("sgst_paise")) +
                            RowValue::integer(line, QStringLiteral("igst_paise")));
}

} // namespace erp
