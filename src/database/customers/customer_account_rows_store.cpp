/*
 * Loads the rows that the account figures are worked out from, in a single transaction, so
 * accounts, bills and receipts agree with one another. Customers and receipts are plain column
 * scans. Bills take one of two paths: those touched by a posted sale return or a return credit go
 * through ReturnStore and billOf, the rest are filled straight from their columns. The two kinds
 * are merged back into one list in descending id order, which works only while both bill queries
 * sort the same way.
 */
#include "database/customers/customer_account_rows_store.h"

#include "database/returns/return_store.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/database.h"
#include "utils/money.h"

#include <QSet>

#include <array>

namespace erp {

namespace {

using Positions = CustomerAccountPositions;

// An integer column becomes a key directly, without a detour through a QVariant. Whatever does not
// read as an integer, NULL included, is left to Key::of, which billOf uses as well, so ids from
// both paths can be compared.
Positions::Key keyOf(const Statement &row, int column)
{
    if (const std::optional<qint64> number = row.integer(column))
        return Positions::Key(*number);
    return Positions::Key::of(row.value(column));
}

// A bill as the bill list gives it, with its return figures.
Positions::Bill billOf(const QVariantMap &row)
{
    // Must fill the same fields as the column loop in read(), since both kinds of bill end up in
    // one list. On top of those it sets the net total, the applied return credit and the return
    // notes.
    Positions::Bill bill;
    const QVariant id = row.value(QStringLiteral("id"));
    bill.hasId = Lenient::isPresent(id);
    bill.id = Positions::Key::of(id);
    bill.customerId = Positions::Key::of(row.value(QStringLiteral("customer_id")));
    bill.status = row.value(QStringLiteral("bill_status"));
    bill.grandTotal = Lenient::toDouble(row.value(QStringLiteral("grand_total")));
    bill.advancePaid = Lenient::toDouble(row.value(QStringLiteral("advance_paid")));
    bill.receivedAmount = Lenient::toDouble(row.value(QStringLiteral("received_amount")));
    const QVariant net = row.value(QStringLiteral("net_total"));
    // Stays unset when the projection gives no net total, so that an absent figure is not mistaken
    // for a net total of 0.
    if (Lenient::isPresent(net))
        bill.netTotal = Lenient::toDouble(net);
    bill.returnCreditApplied = Lenient::toDouble(row.value(QStringLiteral("return_credit_applied")));
    bill.dueDate = row.value(QStringLiteral("due_date"));
    bill.billDate = row.value(QStringLiteral("bill_date"));
    // A row without this entry yields an empty list and so no returns. The note amounts are handed
    // on in paise, as their column names say, and are not converted here.
    for (const QVariant &entry : row.value(QStringLiteral("_returns")).toList()) {
        const QVariantMap note = entry.toMap();
        bill.returns.push_back({Positions::Key::of(note.value(QStringLiteral("id"))),
                                Lenient::toDouble(note.value(QStringLiteral("total_paise"))),
                                Lenient::toDouble(note.value(QStringLiteral("refund_paise")))});
    }
    return bill;
}

} // namespace

CustomerAccountRowsStore::Read CustomerAccountRowsStore::read() const
{
    // A deferred SQLite transaction takes no write lock as long as nothing writes, and this one
    // only reads. All three lists must be read inside it: a receipt saved between two separate
    // reads could otherwise appear without its bill.
    return m_database.transaction(
        [](Transaction &txn) {
            Read read;
            // The position of a name in this list is the index used in the loop below: 0 is the
            // id, 1 the opening balance, 2 and 3 the two places for its type. Reordering the names
            // means renumbering the reads.
            Statement customers(txn,
                                QStringLiteral("SELECT %1 FROM customers ORDER BY id DESC")
                                    .arg(ColumnReader::columnsOrNull(
                                        txn, QStringLiteral("customers"),
                                        {QStringLiteral("id"), QStringLiteral("opening_balance"),
                                         QStringLiteral("opening_balance_type"), QStringLiteral("balance_type")})));
            while (customers.next()) {
                const std::optional<qint64> id = customers.integer(0);
                // A customer whose id does not read as an integer gets no account.
                if (!id)
                    continue;
                // The reference points into the vector and holds only until the next emplace_back,
                // so it must not outlive this turn of the loop.
                Positions::Account &account = read.accounts.emplace_back();
                account.id = *id;
                account.openingBalance = ColumnReader::number(customers, 1);
                // The type's second place is read when the first is blank.
                account.openingBalanceType = customers.text(2);
                if (account.openingBalanceType.trimmed().isEmpty())
                    account.openingBalanceType = customers.text(3);
            }

            // Bills with a posted return or return credit come as the bill
            // list projects them; the others are read by column.
            QSet<qint64> projected;
            Rows withReturns;
            if (txn.tableExists(QStringLiteral("document_returns"))) {
                const bool credits = txn.tableExists(QStringLiteral("return_credit_allocations"));
                // A bill is picked as the source of a posted sale return or as the target of a
                // sale credit. The credit half is added only when its table exists, because naming
                // a missing table would fail the whole query.
                withReturns = ReturnStore(txn).projectBills(
                    ReturnKind::sale,
                    txn.rawQuery(QStringLiteral("SELECT * FROM bills WHERE id IN (SELECT source_id FROM "
                                                "document_returns WHERE state = 'posted' AND kind = 'sale'%1) "
                                                "ORDER BY id DESC")
                                     .arg(credits ? QStringLiteral(" UNION SELECT target_id FROM "
                                                                   "return_credit_allocations WHERE kind = 'sale'")
                                                  : QString())));
                for (const Row &row : withReturns)
                    projected.insert(Lenient::toInt(row.value(QStringLiteral("id"))));
            }
            // Moves forward only, across the whole bill scan. With bills 9, 7, 4 and projected
            // rows 7, 4, bill 9 is read by column, 7 matches at once, and 4 is reached by stepping
            // past 7.
            auto nextProjected = withReturns.cbegin();

            std::array<ColumnReader::SharedTexts, 8> shared;
            Statement bills(txn, QStringLiteral("SELECT %1 FROM bills ORDER BY id DESC")
                                     .arg(ColumnReader::columnsOrNull(
                                         txn, QStringLiteral("bills"),
                                         {QStringLiteral("id"), QStringLiteral("customer_id"),
                                          QStringLiteral("bill_status"), QStringLiteral("grand_total"),
                                          QStringLiteral("advance_paid"), QStringLiteral("received_amount"),
                                          QStringLiteral("due_date"), QStringLiteral("bill_date")})));
            while (bills.next()) {
                const std::optional<qint64> id = bills.integer(0);
                if (id && projected.contains(*id)) {
                    // Both lists run newest first, so the projected rows come up in turn.
                    while (nextProjected != withReturns.cend() &&
                           Lenient::toInt(nextProjected->value(QStringLiteral("id"))) != *id)
                        ++nextProjected;
                    // When the cursor has run out, the bill is still kept and falls through to the
                    // column read, so no bill is dropped from the list.
                    if (nextProjected != withReturns.cend()) {
                        read.bills.push_back(billOf(*nextProjected));
                        continue;
                    }
                }
                // Net total, return credit and return notes keep their defaults here, as a bill on
                // this path has no posted return or credit to report.
                Positions::Bill &bill = read.bills.emplace_back();
                bill.hasId = !bills.isNull(0);
                bill.id = keyOf(bills, 0);
                bill.customerId = keyOf(bills, 1);
                bill.status = shared[2].at(bills, 2);
                bill.grandTotal = ColumnReader::number(bills, 3);
                bill.advancePaid = ColumnReader::number(bills, 4);
                bill.receivedAmount = ColumnReader::number(bills, 5);
                bill.dueDate = shared[6].at(bills, 6);
                bill.billDate = shared[7].at(bills, 7);
            }

            Statement payments(
                txn, QStringLiteral("SELECT %1 FROM customer_payments")
                         .arg(ColumnReader::columnsOrNull(
                             txn, QStringLiteral("customer_payments"),
                             {QStringLiteral("customer_id"), QStringLiteral("bill_id"), QStringLiteral("amount")})));
            while (payments.next()) {
                Positions::Payment &payment = read.payments.emplace_back();
                payment.customerId = keyOf(payments, 0);
                // Kept apart from the key because keyOf yields a key even for NULL; this flag is
                // what tells an on-account receipt from one that names a bill.
                payment.hasBill = !payments.isNull(1);
                payment.billId = keyOf(payments, 1);
                payment.amount = ColumnReader::number(payments, 2);
            }
            return read;
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
