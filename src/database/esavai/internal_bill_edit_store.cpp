/*
 * Rewrites or withdraws one bill together with its customer receipts, using the same steps for two
 * tables whose differing names sit in BillTable. An edit lays the new values over the stored row,
 * prices counter lines, and checks date, payment mode and amounts before its first write. The
 * received amount is split into payments booked later and a remainder, which becomes the initial
 * receipt. Both methods tell the announcer after their transaction has returned.
 */
#include "database/esavai/internal_bill_edit_store.h"

#include "database/accounts/money_ledger.h"

#include "database/esavai/internal_receipts.h"
#include "models/customers/customer_account_announcer.h"
#include "models/esavai/esavai_money.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace erp {

namespace {

// The names and rules in which the two bill tables differ, so that editing and removing need no
// SQL of their own for each table.
struct BillTable {
    QString table;
    QString status;
    QString total;
    QString date;
    QString number;
    // The note that tells the initial receipt from later payments under the same reference. An
    // edit replaces the receipts with this exact note and leaves the others alone.
    QString initialNote;
    // Turns a bill id into the bill_id under which customer_payments holds its receipts.
    qint64 (*reference)(qint64);
};

// Both tables are function statics, so the reference handed out stays valid after the call.
const BillTable &tableFor(bool developer)
{
    static const BillTable esavai{QStringLiteral("esavai_bills"),    QStringLiteral("bill_status"),
                                  QStringLiteral("grand_total"),     QStringLiteral("bill_date"),
                                  QStringLiteral("bill_number"),     InternalReceipts::esavaiInitialNote(),
                                  &InternalReceipts::esavaiReference};
    static const BillTable sale{
        QStringLiteral("developer_sales"),    QStringLiteral("sale_status"), QStringLiteral("amount"),
        QStringLiteral("sale_date"),          QStringLiteral("sale_number"), InternalReceipts::developerInitialNote(),
        &InternalReceipts::developerReference};
    return developer ? sale : esavai;
}

// Compared exactly, case included: "cash" is refused.
const QStringList &paymentModes()
{
    static const QStringList modes{QStringLiteral("Cash"),   QStringLiteral("Bank"),    QStringLiteral("UPI"),
                                   QStringLiteral("Card"),   QStringLiteral("Cheque"),  QStringLiteral("Online"),
                                   QStringLiteral("Credit"), QStringLiteral("Digital"), QStringLiteral("Mixed")};
    return modes;
}

std::optional<double> finiteNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Exact units of a value, or none for a value that is not a finite
// non-negative number of at most `decimals` decimals.
std::optional<qint64> exactUnits(const QVariant &value, int decimals)
{
    const std::optional<double> number = finiteNumber(value);
    if (!number || *number < 0.0)
        return std::nullopt;
    try {
        const qint64 units = EsavaiMoney::scaled(*number, decimals);
        // With 3 decimals, 1.25 gives 1250 units. 1.2345 cannot be held in thousandths, misses by
        // about 0.0005 and is refused. The 1e-9 leaves room for the binary error of values such as
        // 0.1.
        if (std::fabs(*number - static_cast<double>(units) / std::pow(10.0, decimals)) > 1e-9)
            return std::nullopt;
        return units;
    } catch (const StateError &) {
        // A StateError from the scaling becomes none, so the caller can answer with its own
        // sentence.
        return std::nullopt;
    }
}

// Money rounded half up to the paisa, or none when it is not a finite
// non-negative amount.
std::optional<qint64> roundedPaise(const QVariant &value)
{
    const std::optional<double> number = finiteNumber(value);
    if (!number || *number < 0.0)
        return std::nullopt;
    try {
        // Unlike exactUnits, extra decimals are rounded rather than refused: 10.256 becomes 1026
        // paise.
        return EsavaiMoney::scaled(*number, 2);
    } catch (const StateError &) {
        return std::nullopt;
    }
}

// Settled is tested first, so a bill with a total of 0 and nothing received is PAID, not DUE.
QString statusFor(bool settled, bool anythingReceived)
{
    if (settled)
        return QStringLiteral("PAID");
    return anythingReceived ? QStringLiteral("PARTIAL") : QStringLiteral("DUE");
}

// The counter bill's lines checked and priced exactly; the bill's money
// columns follow from them. Answers the items to store.
QList<QVariantMap> applyCounterLines(Row &row, const QList<QVariantMap> &lines)
{
    if (lines.isEmpty())
        throw StateError(QStringLiteral("At least one bill item is required."));
    const QString rateSentence = QStringLiteral("Check item name, quantity and rate.");
    QList<QVariantMap> items;
    // Thousandths multiplied by paise can outgrow 64 bits, so products and their sum are kept in
    // 128.
    __int128 sum = 0;
    for (const QVariantMap &line : lines) {
        const QString name = line.value(QStringLiteral("item_name")).toString().trimmed();
        const std::optional<qint64> quantity = exactUnits(line.value(QStringLiteral("quantity")), 3);
        const std::optional<qint64> price = exactUnits(line.value(QStringLiteral("unit_price")), 2);
        // A quantity of 0 is refused, but a price of 0 is allowed.
        if (name.isEmpty() || !quantity || *quantity <= 0 || !price)
            throw StateError(rateSentence);
        // Dividing by 1000 takes the thousandths back out, and the added 500 rounds half up: 2.5
        // at 3.33 is (2500 * 333 + 500) / 1000 = 833 paise.
        const __int128 total = (static_cast<__int128>(*quantity) * *price + 500) / 1000;
        sum += total;
        // Starts from the caller's line so that its other keys are kept; those that are not
        // columns are dropped just before the insert.
        QVariantMap item = line;
        item.insert(QStringLiteral("item_name"), name);
        item.insert(QStringLiteral("quantity"), *quantity / 1000.0);
        item.insert(QStringLiteral("unit_price"), *price / 100.0);
        item.insert(QStringLiteral("total"), static_cast<double>(total) / 100.0);
        items.append(item);
    }
    // Must come before the cast below, which would otherwise cut a larger sum down to a wrong
    // 64-bit value.
    if (sum > std::numeric_limits<qint64>::max() / 2)
        throw StateError(QStringLiteral("Check total and received amount."));
    const qint64 linesTotal = static_cast<qint64>(sum);

    // The type comes from the merged row, so an edit that changes bill_type is priced by the new
    // type. A XEROX total is the sum of its lines and replaces any total in the edited values.
    if (row.value(QStringLiteral("bill_type")).toString() == QLatin1String("XEROX")) {
        const std::optional<qint64> received = roundedPaise(row.value(QStringLiteral("received_amount")));
        if (!received)
            throw StateError(QStringLiteral("Check total and received amount."));
        row.insert(QStringLiteral("grand_total"), linesTotal / 100.0);
        row.insert(QStringLiteral("subtotal"), linesTotal / 100.0);
        row.insert(QStringLiteral("service_income"), linesTotal / 100.0);
        row.insert(QStringLiteral("cash_use"), 0.0);
        row.insert(QStringLiteral("cash_in"), *received / 100.0);
        return items;
    }

    // For the other types the money follows cash_in and cash_use, not the line prices. Cash in of
    // 500 and cash use of 420 give a grand total of 500 and an income of 80, and the single line
    // is stored as quantity 1 at 80.
    const std::optional<qint64> cashIn = roundedPaise(row.value(QStringLiteral("cash_in")));
    const std::optional<qint64> cashUse = roundedPaise(row.value(QStringLiteral("cash_use")));
    if (!cashIn || !cashUse || *cashIn < *cashUse)
        throw StateError(QStringLiteral("Cash in cannot be less than cash use."));
    const qint64 income = *cashIn - *cashUse;
    row.insert(QStringLiteral("grand_total"), *cashIn / 100.0);
    row.insert(QStringLiteral("cash_in"), *cashIn / 100.0);
    row.insert(QStringLiteral("cash_use"), *cashUse / 100.0);
    row.insert(QStringLiteral("subtotal"), income / 100.0);
    row.insert(QStringLiteral("service_income"), income / 100.0);
    if (items.size() != 1)
        throw StateError(QStringLiteral("E-Sevai needs one work description."));
    items.first().insert(QStringLiteral("quantity"), 1.0);
    items.first().insert(QStringLiteral("unit_price"), income / 100.0);
    items.first().insert(QStringLiteral("total"), income / 100.0);
    return items;
}

} // namespace

void InternalBillEditStore::editInternalBill(bool developer, qint64 billId,
                                             const std::optional<QList<QVariantMap>> &lines, const QVariantMap &values)
{
    const BillTable &t = tableFor(developer);
    const QString branch =
        developer ? InternalReceipts::developerBranch(m_database) : InternalReceipts::counterBranch();

    const qint64 customerId = m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Read inside the transaction, so the checks and the rewrite work from the same stored
        // row. A missing bill and a cancelled one get the same answer.
        const Rows found = txn.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(t.table), {billId});
        if (found.isEmpty() ||
            found.first().value(t.status).toString().trimmed().toUpper() == QLatin1String("CANCELLED")) {
            throw StateError(QStringLiteral("Active bill not found."));
        }
        const Row &stored = found.first();
        const qint64 customer = stored.value(QStringLiteral("customer_id")).toLongLong();

        // Starting from the stored row means that a column the edit does not mention keeps its
        // value and still goes through the checks below.
        Row row = stored;
        const QSet<QString> &columns = txn.columnSet(t.table);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (columns.contains(it.key()))
                row.insert(it.key(), it.value());
        }
        // These resets must follow the merge, or an edited value could renumber the bill or move
        // it to another customer while its receipts stay with the old one.
        row.remove(QStringLiteral("id"));
        row.insert(QStringLiteral("customer_id"), stored.value(QStringLiteral("customer_id")));
        row.insert(t.number, stored.value(t.number));
        row.insert(t.status, QStringLiteral("ACTIVE"));

        // Lines passed for a developer sale are ignored. A counter bill edited without lines keeps
        // its stored items and takes its total from the merged row.
        const bool withLines = !developer && lines.has_value();
        QList<QVariantMap> items;
        if (withLines)
            items = applyCounterLines(row, *lines);

        // Checks the merged value, so a stored date that does not parse also stops an edit that
        // leaves the date alone.
        if (!IsoDate::parseDate(row.value(t.date).toString()))
            throw StateError(QStringLiteral("Enter a valid bill date."));
        if (!paymentModes().contains(row.value(QStringLiteral("payment_mode")).toString()))
            throw StateError(QStringLiteral("Choose Cash, Bank, UPI, Card, Cheque, Online, Digital, Credit or Mixed."));

        const qint64 reference = t.reference(billId);
        // Payments other than the initial receipt. COALESCE is needed because a null note compared
        // with <> gives null, and that payment would drop out of the sum.
        const Rows later = txn.rawQuery(
            QStringLiteral("SELECT amount FROM customer_payments WHERE bill_id = ? AND COALESCE(notes, '') <> ?"),
            {reference, t.initialNote});
        const QString totalSentence = QStringLiteral("Check total and received amount.");
        const QString laterSentence = QStringLiteral("Received cannot be less than later payments.");

        double newReceipt = 0.0;
        if (developer) {
            const std::optional<double> total = finiteNumber(row.value(t.total));
            const std::optional<double> received = finiteNumber(row.value(QStringLiteral("received_amount")));
            if (!total || !received || *total < 0.0 || *received < 0.0 || *received > *total + 0.01)
                throw StateError(totalSentence);
            double laterSum = 0.0;
            for (const Row &payment : later)
                laterSum += payment.value(QStringLiteral("amount")).toDouble();
            if (*received + 0.01 < laterSum)
                throw StateError(laterSentence);
            // Received 500 with later payments of 200 leaves an initial receipt of 300. A
            // remainder of 0.01 or less is treated as rounding and gets no receipt.
            newReceipt = *received - laterSum > 0.01 ? *received - laterSum : 0.0;
            // Received may exceed the total by up to 0.01, which would otherwise store a small
            // negative balance.
            row.insert(QStringLiteral("balance_amount"), std::max(0.0, *total - *received));
            row.insert(QStringLiteral("payment_status"), statusFor(*total - *received <= 0.01, *received > 0.0));
        } else {
            // Worked in whole paise, so the comparisons below are exact and need no tolerance.
            const std::optional<qint64> total = roundedPaise(row.value(t.total));
            const std::optional<qint64> received = roundedPaise(row.value(QStringLiteral("received_amount")));
            if (!total || !received || *received > *total)
                throw StateError(totalSentence);
            qint64 laterSum = 0;
            for (const Row &payment : later)
                laterSum += roundedPaise(payment.value(QStringLiteral("amount"))).value_or(0);
            if (*received < laterSum)
                throw StateError(laterSentence);
            // With a total of 1000, 600 received and later payments of 250, the new initial
            // receipt is 350, the balance 400 and the status PARTIAL.
            newReceipt = (*received - laterSum) / 100.0;
            row.insert(t.total, *total / 100.0);
            row.insert(QStringLiteral("received_amount"), *received / 100.0);
            row.insert(QStringLiteral("balance_amount"), (*total - *received) / 100.0);
            row.insert(QStringLiteral("payment_status"), statusFor(*total == *received, *received > 0));
        }

        // A bill with no customer has a null id, which reads as 0, and gets no receipt rows; its
        // received amount then stands on the bill alone.
        if (customer > 0) {
            // The old initial receipt is removed even when no new one follows. Without this, each
            // edit would book the same money again.
            txn.remove(QStringLiteral("customer_payments"), QStringLiteral("bill_id = ? AND notes = ?"),
                       {reference, t.initialNote});
            if (newReceipt > 0.0) {
                InternalReceipts::write(txn, customer, reference, row.value(t.date).toString(), branch,
                                        row.value(QStringLiteral("payment_mode")).toString(), newReceipt,
                                        row.value(t.number).toString(), t.initialNote);
            }
        }

        txn.update(t.table, row, QStringLiteral("id = ?"), {billId});
        // The stored lines are replaced as a whole, so a line missing from the edit disappears.
        if (withLines) {
            txn.remove(QStringLiteral("esavai_bill_items"), QStringLiteral("bill_id = ?"), {billId});
            for (const QVariantMap &item : items) {
                QVariantMap line = txn.knownColumnsOnly(QStringLiteral("esavai_bill_items"), item);
                // Lines read from the table may still carry their old id. Dropping it lets the
                // insert assign a new one, and bill_id is set here so that a line cannot land on
                // another bill.
                line.remove(QStringLiteral("id"));
                line.insert(QStringLiteral("bill_id"), billId);
                txn.insert(QStringLiteral("esavai_bill_items"), line);
            }
        }
        return customer;
    }));
    // Reached only when the transaction did not throw, so a refused edit announces nothing. The
    // announcer is optional.
    if (customerId > 0 && m_announcer)
        m_announcer->customerAccountChanged(customerId);
}

void InternalBillEditStore::removeInternalBill(bool remove, bool developer, qint64 billId)
{
    const BillTable &t = tableFor(developer);
    // The return type is spelled out because `return 0` is an int while the last return is a
    // qint64, and a lambda cannot deduce both.
    const qint64 customerId = m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> qint64 {
        const Rows found =
            txn.rawQuery(QStringLiteral("SELECT customer_id FROM %1 WHERE id = ?").arg(t.table), {billId});
        // The 0 also keeps the announcement below from running.
        if (found.isEmpty())
            return 0;
        // Taken before the deletion, as the row may be gone by the time the announcement needs its
        // customer.
        const qint64 customer = found.first().value(QStringLiteral("customer_id")).toLongLong();
        // Takes initial and later receipts alike, with no test of the note.
        txn.remove(QStringLiteral("customer_payments"), QStringLiteral("bill_id = ?"), {t.reference(billId)});
        if (developer) {
            // Runs for a cancelled sale as well as a deleted one, so the lead does not go on
            // pointing at a sale that no longer counts.
            txn.execute(QStringLiteral("UPDATE developer_leads SET converted_sale_id = NULL, converted_reference = '', "
                                       "status = 'New' WHERE converted_sale_id = ?"),
                        {billId});
        }
        if (remove) {
            // The lines go before the bill they point to. Cancelling leaves them in place.
            if (!developer)
                txn.remove(QStringLiteral("esavai_bill_items"), QStringLiteral("bill_id = ?"), {billId});
            txn.remove(t.table, QStringLiteral("id = ?"), {billId});
        } else {
            // The total stays as it was. Received and balance drop to 0 because the receipts
            // behind them have just been removed.
            txn.update(t.table,
                       {{t.status, QStringLiteral("CANCELLED")},
                        {QStringLiteral("received_amount"), 0.0},
                        {QStringLiteral("balance_amount"), 0.0},
                        {QStringLiteral("payment_status"), QStringLiteral("CANCELLED")}},
                       QStringLiteral("id = ?"), {billId});
        }
        return customer;
    }));
    if (customerId > 0 && m_announcer)
        m_announcer->customerAccountChanged(customerId);
}

} // namespace erp
