/*
 * Numbers, saves, lists and totals the counter's XEROX and ESAVAI bills. Saving checks the limits,
 * lets EsavaiMoney work out the figures in paise, then writes bill, items and first receipt in one
 * transaction and announces the customer afterwards. To include money received later, the list and
 * the summary join the customer_payments rows filed under the bill's negative pseudo id and take
 * the larger of their sum and the stored received_amount. The first receipt repeats the stored
 * amount, so adding the two would count it twice.
 */
#include "database/esavai/esavai_bill_store.h"

#include "database/accounts/money_ledger.h"

#include "database/esavai/internal_receipts.h"
#include "database/sqlite/like_pattern.h"
#include "models/customers/customer_account_announcer.h"
#include "models/customers/customer_payment_reference.h"
#include "models/esavai/esavai_money.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/iso_date.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

// Anything other than XEROX, in any case, gets ESV. nextEsavaiNumber relies on both prefixes being
// three letters long.
QString prefixFor(const QString &billType)
{
    return billType.toUpper() == QLatin1String("XEROX") ? QStringLiteral("XRX") : QStringLiteral("ESV");
}

// Gives the upper-case form that the queries compare with bill_type; an unknown type falls to
// ESAVAI.
QString storedTypeFor(const QString &billType)
{
    return billType.toUpper() == QLatin1String("XEROX") ? QStringLiteral("XEROX") : QStringLiteral("ESAVAI");
}

// The counter keeps its money in whole paise up to 999,999,999.99 rupees, a
// paisa below the other money stores' bound; an amount above it is refused
// in their words with the counter's own figure, before the exact arithmetic
// would call it a matter of decimals.
void requireWithinCounterLimit(double value, const QString &field)
{
    // NaN and infinities pass here, so this message is kept for finite amounts that are too large.
    if (std::isfinite(value) && value > EsavaiMoney::kMaximumRupees)
        throw StateError(field + QStringLiteral(" cannot be more than 999,999,999.99."));
}

void requireAmountsWithinCounterLimit(const EsavaiBillStore::NewBill &bill)
{
    if (storedTypeFor(bill.billType) == QLatin1String("ESAVAI")) {
        requireWithinCounterLimit(bill.cashIn, QStringLiteral("Cash In"));
        requireWithinCounterLimit(bill.cashUse, QStringLiteral("Cash Use"));
    }
    requireWithinCounterLimit(bill.receivedAmount, QStringLiteral("Received amount"));
    for (const QVariantMap &item : bill.items) {
        if (const std::optional<double> price = InputBounds::numberOf(item.value(QStringLiteral("unit_price"))))
            requireWithinCounterLimit(*price, QStringLiteral("Unit price"));
    }
}

// Recognises a number shaped like those nextEsavaiNumber builds, such as XRX-00012. saveEsavaiBill
// replaces such a number with a fresh one and keeps other text as given.
bool isPreviewNumber(const QString &number)
{
    static const QRegularExpression preview(QStringLiteral("^(XRX|ESV)-[0-9]+$"));
    return preview.match(number).hasMatch();
}

// Rounds instead of truncating because 0.29 * 100.0 comes out just below 29. Text that is not a
// number becomes 0, and so do NaN and infinity.
qint64 paise(const QVariant &value)
{
    const double rupees = value.toDouble();
    return std::isfinite(rupees) ? std::llround(rupees * 100.0) : 0;
}

QString paymentStatus(double total, double received)
{
    // A remainder under a paisa counts as paid, and a total of 0 is PAID with nothing received.
    if (total - received <= 0.01)
        return QStringLiteral("PAID");
    return received > 0.0 ? QStringLiteral("PARTIAL") : QStringLiteral("DUE");
}

// The bills picked by `picked` (a WITH query over esavai_bills) with the
// receipts under each one's pseudo id summed in one grouped join, reading
// only the receipts of those bills.
QString withReceiptTotals(const QString &picked)
{
    // The picked query must select id and contain no %1 marker of its own, since the second arg()
    // would fill that one instead of %2. The left join keeps bills without receipts, with a total
    // of 0, and the trailing space lets a caller append ORDER BY.
    return QStringLiteral("WITH picked AS (%1) SELECT picked.*, COALESCE(p.paid, 0) AS receipts_total FROM picked "
                          "LEFT JOIN (SELECT bill_id, SUM(amount) AS paid FROM customer_payments "
                          "WHERE bill_id IN (SELECT -(id + %2) FROM picked) GROUP BY bill_id) p "
                          "ON p.bill_id = -(picked.id + %2) ")
        .arg(picked)
        .arg(CustomerPaymentReference::kEsavaiOffset);
}

const QString &activeBill()
{
    // Callers must give esavai_bills the alias b. A null status counts as active.
    static const QString condition = QStringLiteral("UPPER(COALESCE(b.bill_status, 'ACTIVE')) <> 'CANCELLED'");
    return condition;
}

} // namespace

QString EsavaiBillStore::nextEsavaiBillNumber(const QString &billType)
{
    return nextEsavaiNumber(m_database, storedTypeFor(billType));
}

// The type must arrive in its stored upper-case form, because bill_type is compared exactly;
// nextEsavaiBillNumber converts it first.
QString EsavaiBillStore::nextEsavaiNumber(const SqlReader &db, const QString &billType)
{
    const QString prefix = prefixFor(billType);
    const QString &type = billType;
    // The largest id of the type is a floor for the number: with a largest id of 40 and a highest
    // suffix of 37, the next number ends in 00041.
    const qint64 largestId =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM esavai_bills WHERE bill_type = ?"), {type})
            .toLongLong();
    // Numbers of exactly prefix, "-" and digits; the unique index on the
    // number serves the prefix.
    const Rows suffixes =
        db.rawQuery(QStringLiteral("SELECT substr(bill_number, 5) AS digits FROM esavai_bills "
                                   "WHERE bill_type = ? AND bill_number GLOB ? AND substr(bill_number, 5) <> '' "
                                   "AND substr(bill_number, 5) NOT GLOB '*[^0-9]*'"),
                    {type, prefix + QStringLiteral("-[0-9]*")});
    qint64 largest = std::max<qint64>(0, largestId);
    for (const Row &row : suffixes) {
        bool ok = false;
        // Digits too long for a 64-bit integer fail the conversion and are skipped rather than
        // raising the maximum.
        const qint64 value = row.value(QStringLiteral("digits")).toString().toLongLong(&ok);
        if (ok)
            largest = std::max(largest, value);
    }
    // Padding never shortens: 41 becomes 00041, while 123456 keeps its six digits.
    return prefix + QLatin1Char('-') + QString::number(largest + 1).rightJustified(5, QLatin1Char('0'));
}

EsavaiBillStore::SavedBill EsavaiBillStore::saveEsavaiBill(const NewBill &bill)
{
    requireAmountsWithinCounterLimit(bill);
    // The bill amounts in the result are whole paise, which is why each is divided by 100.0 on its
    // way into a rupee column.
    const EsavaiMoney::Bill figures =
        EsavaiMoney::bill(bill.items, bill.billType, bill.cashIn, bill.cashUse, bill.receivedAmount);
    const QString type = bill.billType.toUpper();
    const qint64 customerId = bill.customerId.value_or(0);
    // The same rule as the bill's later edit, so a saved bill can always be edited.
    if (!InputBounds::dateOf(bill.billDate))
        throw StateError(QStringLiteral("Enter a valid bill date."));

    const SavedBill saved = m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        if (bill.customerId &&
            !txn.scalar(QStringLiteral("SELECT 1 FROM customers WHERE id = ?"), {customerId}).isValid())
            throw StateError(QStringLiteral("Customer not found."));
        SavedBill result;
        // Drawn in the same transaction as the insert, so the saved number can differ from the
        // preview if another bill of the type was saved in between.
        result.billNumber = isPreviewNumber(bill.billNumber) ? nextEsavaiNumber(txn, type) : bill.billNumber;
        result.id =
            txn.insert(QStringLiteral("esavai_bills"),
                       {{QStringLiteral("bill_number"), result.billNumber},
                        {QStringLiteral("bill_type"), type},
                        {QStringLiteral("branch"), InternalReceipts::counterBranch()},
                        {QStringLiteral("customer_id"), bill.customerId ? QVariant(*bill.customerId) : QVariant()},
                        {QStringLiteral("customer_name"), bill.customerName},
                        {QStringLiteral("customer_mobile"), bill.customerMobile},
                        {QStringLiteral("bill_date"), bill.billDate},
                        {QStringLiteral("subtotal"), figures.subtotal / 100.0},
                        {QStringLiteral("cash_use"), figures.cashUse / 100.0},
                        {QStringLiteral("cash_in"), figures.cashIn / 100.0},
                        {QStringLiteral("service_income"), figures.subtotal / 100.0},
                        {QStringLiteral("grand_total"), figures.grandTotal / 100.0},
                        {QStringLiteral("received_amount"), figures.received / 100.0},
                        {QStringLiteral("balance_amount"), figures.balance / 100.0},
                        {QStringLiteral("payment_mode"), bill.paymentMode},
                        {QStringLiteral("payment_status"), figures.paymentStatus},
                        {QStringLiteral("remarks"), bill.remarks},
                        {QStringLiteral("bill_status"), QStringLiteral("ACTIVE")},
                        {QStringLiteral("updated_at"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)}});
        for (const QVariantMap &item : figures.items) {
            txn.insert(QStringLiteral("esavai_bill_items"),
                       {{QStringLiteral("bill_id"), result.id},
                        {QStringLiteral("item_name"), item.value(QStringLiteral("item_name")).toString()},
                        {QStringLiteral("quantity"), item.value(QStringLiteral("quantity"))},
                        {QStringLiteral("unit_price"), item.value(QStringLiteral("unit_price"))},
                        {QStringLiteral("total"), item.value(QStringLiteral("total"))}});
        }
        // The receipt reference is built from the bill's id, so this follows the insert. A bill
        // without a customer keeps its received money in received_amount alone.
        if (customerId > 0 && figures.received > 0) {
            InternalReceipts::write(txn, customerId, InternalReceipts::esavaiReference(result.id), bill.billDate,
                                    InternalReceipts::counterBranch(), bill.paymentMode, figures.received / 100.0,
                                    result.billNumber, InternalReceipts::esavaiInitialNote());
        }
        return result;
    }));
    if (customerId > 0 && m_announcer)
        m_announcer->customerAccountChanged(customerId);
    return saved;
}

Rows EsavaiBillStore::esavaiBills(const QString &billType, const QString &search, qint64 limit, qint64 offset)
{
    QString sql = QStringLiteral("SELECT * FROM esavai_bills b WHERE ") + activeBill();
    QVariantList args;
    if (!billType.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND b.bill_type = ?");
        args << billType.trimmed().toUpper();
    }
    const QString term = LikePattern::searchText(search.trimmed());
    if (!term.isEmpty()) {
        sql += QStringLiteral(" AND (b.bill_number LIKE ? ESCAPE '\\' OR b.customer_name LIKE ? ESCAPE '\\' "
                              "OR b.customer_mobile LIKE ? ESCAPE '\\')");
        const QString pattern = LikePattern::contains(term);
        args << pattern << pattern << pattern;
    }
    // Used twice: inside, so LIMIT cuts the right page before receipts are joined, and outside,
    // because a join promises no row order.
    const QString order = QStringLiteral(" ORDER BY bill_date DESC, id DESC");
    sql += order;
    // A negative limit returns every matching row and ignores the offset.
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        args << limit << std::max<qint64>(0, offset);
    }

    Rows rows = m_database.rawQuery(withReceiptTotals(sql) + order, args);
    for (Row &row : rows) {
        // Taken out of the row, so the helper column does not reach the caller.
        const double receipts = row.take(QStringLiteral("receipts_total")).toDouble();
        // For a customer's bill of 500 saved with 200 received and given a later receipt of 100,
        // the receipts sum to 300; that beats the stored 200, leaving a balance of 200 and
        // PARTIAL.
        const double received = std::max(row.value(QStringLiteral("received_amount")).toDouble(), receipts);
        const double total = row.value(QStringLiteral("grand_total")).toDouble();
        row.insert(QStringLiteral("received_amount"), received);
        row.insert(QStringLiteral("balance_amount"), std::max(0.0, total - received));
        row.insert(QStringLiteral("payment_status"), paymentStatus(total, received));
    }
    return rows;
}

Rows EsavaiBillStore::esavaiBillItems(qint64 billId)
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM esavai_bill_items WHERE bill_id = ? ORDER BY id"),
                               {billId});
}

QVariantMap EsavaiBillStore::esavaiSummary(const QString &from, const QString &to)
{
    // An end that is empty (or not a date) leaves that side open.
    const QDate first = IsoDate::parseDate(from).value_or(QDate());
    const QDate last = IsoDate::parseDate(to).value_or(QDate());
    // A row whose own date cannot be read is left out even when both ends are open.
    const auto inRange = [&](const QVariant &text) {
        const QDate day = IsoDate::parseDate(text.toString()).value_or(QDate());
        return day.isValid() && (!first.isValid() || day >= first) && (!last.isValid() || day <= last);
    };

    // Summed in whole paise, so adding many rows gathers no rounding error.
    qint64 xeroxIncome = 0;
    qint64 esavaiIncome = 0;
    qint64 cashIn = 0;
    qint64 cashUse = 0;
    // Stored dates are ISO texts, so a window of whole days (a day wider on
    // each side, for zone offsets) cuts the read down by the date index; a
    // text of any other form is always read, and every row is then tested
    // exactly.
    QString window = QStringLiteral("%1 NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'");
    // The %1 markers stay in both parts until the last arg() puts bill_date into each. The leading
    // 1 in the joined condition lets each bound start with AND.
    QString range;
    QVariantList args;
    if (first.isValid()) {
        // For a range of 2025-03-01 to 2025-03-31 the bounds become 2025-02-28 and, exclusive,
        // 2025-04-02, so a text dated 2025-04-01 is still read and then judged by inRange.
        range += QStringLiteral(" AND %1 >= ?");
        args << first.addDays(-1).toString(Qt::ISODate);
    }
    if (last.isValid()) {
        range += QStringLiteral(" AND %1 < ?");
        args << last.addDays(2).toString(Qt::ISODate);
    }
    // Without a bound every row is read ("All").
    window = range.isEmpty() ? QStringLiteral("1")
                             : QStringLiteral("((1%1) OR %2)").arg(range, window).arg(QStringLiteral("bill_date"));
    const Rows bills = m_database.rawQuery(
        withReceiptTotals(QStringLiteral("SELECT id, bill_date, bill_type, service_income, cash_use, received_amount "
                                         "FROM esavai_bills b WHERE ") +
                          activeBill() + QStringLiteral(" AND ") + window),
        args);
    for (const Row &bill : bills) {
        if (!inRange(bill.value(QStringLiteral("bill_date"))))
            continue;
        const qint64 income = paise(bill.value(QStringLiteral("service_income")));
        if (bill.value(QStringLiteral("bill_type")).toString() == QLatin1String("XEROX"))
            xeroxIncome += income;
        else
            esavaiIncome += income;
        cashIn += std::max(paise(bill.value(QStringLiteral("received_amount"))),
                           paise(bill.value(QStringLiteral("receipts_total"))));
        cashUse += paise(bill.value(QStringLiteral("cash_use")));
    }

    // Expenses have no date window in SQL; all those not cancelled are read and inRange sorts them
    // here.
    qint64 expenses = 0;
    const Rows expenseRows =
        m_database.rawQuery(QStringLiteral("SELECT expense_date, amount FROM esavai_expenses "
                                           "WHERE UPPER(COALESCE(expense_status, 'ACTIVE')) <> 'CANCELLED'"));
    for (const Row &expense : expenseRows) {
        if (inRange(expense.value(QStringLiteral("expense_date"))))
            expenses += paise(expense.value(QStringLiteral("amount")));
    }

    // Cash in and cash use stay out of the profit: incomes of 300 and 700 with expenses of 250
    // give 750.
    return {{QStringLiteral("xerox_income"), xeroxIncome / 100.0},
            {QStringLiteral("esavai_income"), esavaiIncome / 100.0},
            {QStringLiteral("cash_in"), cashIn / 100.0},
            {QStringLiteral("cash_use"), cashUse / 100.0},
            {QStringLiteral("expenses"), expenses / 100.0},
            {QStringLiteral("net_profit"), (xeroxIncome + esavaiIncome - expenses) / 100.0}};
}

} // namespace erp
