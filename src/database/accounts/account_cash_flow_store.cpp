/*
 * Reads the money movements and opening balances that the accounts work with. Customer cash flow
 * is put together from stored receipts, from money recorded on bills that those receipts do not
 * explain, and from sale refunds. Supplier cash flow joins payments with purchase refunds, and
 * loans give one list of repayments and newly received loans. The two cash-flow reads each run in
 * one deferred transaction, so their parts describe the same moment. The SQL texts and the code
 * that reads them are tied by column number, so a column list and its reader must change together.
 */
#include "database/accounts/account_cash_flow_store.h"

#include "database/returns/return_store.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/recent_texts.h"
#include "database/sqlite/rowid_span.h"
#include "models/customers/customer_receipt_view.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QHash>

#include <iterator>
#include <limits>
#include <optional>

#include <algorithm>
#include <array>
#include <cmath>

namespace erp {

namespace {

// First half of the UNION ALL in loanEntriesSql, so its names become the names of the result
// columns. Both halves need the same 18 columns in the same order, or values land under the wrong
// name.
const QString kPaymentColumns = QStringLiteral(
    "lp.id, lp.loan_id, lp.payment_date, lp.payment_type, lp.principal_amount, lp.interest_amount, "
    "lp.total_amount, lp.payment_mode, lp.reference_number, lp.notes, lp.payment_status, lp.cancelled_at, "
    "lp.cancellation_reason, lp.created_at, l.branch, l.loan_name, l.lender_name, 'PAYMENT' AS entry_kind");
// The loan id is negated so that a disbursement does not share an id with a repayment: loan 7
// appears as id -7 with loan_id 7. The whole sum stands as total, with principal and interest at
// 0.0.
const QString kDisbursementColumns = QStringLiteral(
    "-l.id, l.id, l.loan_date, 'LOAN DISBURSEMENT', 0.0, 0.0, l.disbursement_amount, l.disbursement_mode, '', "
    "'New Loan Received', 'ACTIVE', NULL, NULL, l.created_at, l.branch, l.loan_name, l.lender_name, 'DISBURSEMENT'");

// readReceipts reads these by position, and its text pools use the same numbers, so a new column
// belongs at the end, with the pool array enlarged to match.
const QStringList kReceiptColumns = {QStringLiteral("id"),
                                     QStringLiteral("receipt_number"),
                                     QStringLiteral("customer_id"),
                                     QStringLiteral("bill_id"),
                                     QStringLiteral("payment_date"),
                                     QStringLiteral("branch"),
                                     QStringLiteral("financial_year"),
                                     QStringLiteral("amount"),
                                     QStringLiteral("payment_mode"),
                                     QStringLiteral("reference_number"),
                                     QStringLiteral("notes")};

// The receipts of a span of rowids in stored order: each read sums them in
// the same order, so equal receipts give bit-equal sums.
QString receiptsSql(const SqlReader &reader, const QStringList &columns)
{
    // The span's condition is part of the text, so each caller binds a RowidSpan before the first
    // read; a default one covers the whole table.
    return QStringLiteral("SELECT %1 FROM customer_payments NOT INDEXED%2 ORDER BY rowid")
        .arg(ColumnReader::columnsOrNull(reader, QStringLiteral("customer_payments"), columns), RowidSpan::kWhere);
}

qint64 largestId(const SqlReader &reader, const QString &table)
{
    // MAX over an empty table still gives one row, holding NULL, which is left to the lenient
    // reading.
    return Lenient::toInt(reader.scalar(QStringLiteral("SELECT MAX(id) FROM %1").arg(table)));
}

qint64 largestRowid(const SqlReader &reader, const QString &table)
{
    return Lenient::toInt(reader.scalar(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(table)));
}

// The bill on the row of `receiptViewBillsSql`, whose status is judged.
CustomerReceiptView::Bill receiptViewBill(const Statement &row, qint64 id, double received, bool cancelled,
                                          std::array<ColumnReader::SharedTexts, 11> &texts)
{
    // Column numbers follow the list in receiptViewBillsSql, from 4 for customer_id to 10 for
    // bill_date. The id, the received amount and the cancelled flag are passed in because the
    // callers have already worked them out.
    CustomerReceiptView::Bill bill;
    bill.id = id;
    bill.received = received;
    bill.cancelled = cancelled;
    // The column number also picks the pool, so branches, years, modes and dates do not mix their
    // repeated texts. The caller keeps the pools alive across rows; new ones for each bill would
    // share nothing.
    const auto shared = [&](std::size_t column) { return texts[column].at(row, int(column)); };
    bill.customerId = ColumnReader::value(row, 4);
    bill.branch = shared(5);
    bill.financialYear = shared(6);
    bill.billNumber = ColumnReader::value(row, 7);
    bill.paymentDate = shared(8);
    bill.paymentMode = shared(9);
    bill.billDate = shared(10);
    return bill;
}

// Whether the bill_status in the column reads as cancelled, judged once per
// distinct stored text.
class CancelledStatus {
public:
    bool at(const Statement &row, int column)
    {
        const Statement::Cell cell = row.cell(column);
        // A NULL or numeric status has no stored text to look up, so it is judged anew on each
        // row.
        if (cell.type != Statement::ColumnType::Text)
            return CustomerReceiptView::isCancelled(ColumnReader::value(row, column));
        return m_judged.at(cell.utf8,
                           [&cell] { return CustomerReceiptView::isCancelled(QString::fromUtf8(cell.utf8)); });
    }

private:
    RecentTexts<bool> m_judged;
};

// Every receipt summed per bill, in stored order.
CustomerReceiptView::ReceiptSums receiptSums(const SqlReader &reader)
{
    // The sums are keyed by bill id, so they are given the largest id here and not the largest
    // rowid.
    CustomerReceiptView::ReceiptSums receipted(largestId(reader, QStringLiteral("bills")));
    Statement receipts(reader, receiptsSql(reader, {QStringLiteral("bill_id"), QStringLiteral("amount")}));
    RowidSpan().bindTo(receipts);
    while (receipts.next()) {
        // A bill id stored as an integer needs no lenient reading.
        const std::optional<qint64> billId = receipts.integer(0);
        // Several receipts of one bill add up: 300 and 200 for bill 7 make its sum 500.
        receipted.add(billId ? *billId : Lenient::toInt(ColumnReader::value(receipts, 0)),
                      ColumnReader::number(receipts, 1));
    }
    return receipted;
}

// The receipts of the span as cash-flow rows, added to `rows`.
void readReceipts(const SqlReader &reader, RowidSpan span, std::vector<CustomerCashFlowRow> &rows)
{
    // One pool per column: each holds its own repeated texts.
    std::array<ColumnReader::SharedTexts, 11> shared;
    Statement payments(reader, receiptsSql(reader, kReceiptColumns));
    span.bindTo(payments);
    while (payments.next()) {
        // The row is filled in place in the list. The reference holds only until the next
        // emplace_back, which may move the rows.
        CustomerCashFlowRow &row = rows.emplace_back();
        row.id = ColumnReader::value(payments, 0);
        row.receiptNumber = ColumnReader::value(payments, 1);
        row.customerId = ColumnReader::value(payments, 2);
        row.billId = ColumnReader::value(payments, 3);
        row.paymentDate = shared[4].at(payments, 4);
        row.branch = shared[5].at(payments, 5);
        row.financialYear = shared[6].at(payments, 6);
        row.amount = ColumnReader::number(payments, 7);
        row.paymentMode = shared[8].at(payments, 8);
        row.referenceNumber = shared[9].at(payments, 9);
        row.notes = shared[10].at(payments, 10);
    }
}

// The money of each bill of the span that its receipts do not explain, in
// the bills' order.
std::vector<CustomerCashFlowRow> deriveFromBills(const SqlReader &reader,
                                                 const CustomerReceiptView::ReceiptSums &receipted, RowidSpan span = {})
{
    // The history is read whole even for a partial span. Likewise, the sums passed in must cover
    // all receipts of the span's bills, or money already receipted would be derived a second time.
    const CustomerReceiptView::HistoryByBill history = AccountCashFlowStore::receiptViewHistory(reader);

    // Most bills are explained by their receipts, and a cancelled one
    // explains nothing: only the others are read whole, and each gives its
    // rows as it is read.
    std::vector<CustomerCashFlowRow> rows;
    // A bill gives one row beside its history rows at most; growing the
    // list would copy a busy file's hundreds of thousands of them.
    qsizetype historyRows = 0;
    for (const auto &billHistory : history)
        historyRows += qsizetype(billHistory.size());
    // With rowids counted from 1, the largest one bounds the number of bills without a counting
    // scan; gaps left by deleted bills only reserve more than needed.
    rows.reserve(span.capacityBelow(largestRowid(reader, QStringLiteral("bills"))) + std::size_t(historyRows) + 16);
    CustomerReceiptView::Deriver deriver(receipted, history);
    const auto derived = [&rows](CustomerCashFlowRow &&row) { rows.push_back(std::move(row)); };
    std::array<ColumnReader::SharedTexts, 11> billTexts;
    CancelledStatus cancelled;
    Statement billRows(reader, AccountCashFlowStore::receiptViewBillsSql(reader) + RowidSpan::kWhere);
    span.bindTo(billRows);
    while (billRows.next()) {
        const std::optional<qint64> storedId = billRows.integer(0);
        const qint64 id = storedId ? *storedId : Lenient::toInt(ColumnReader::value(billRows, 0));
        // The larger of the two amounts counts, not their sum: an advance of 200 and a received
        // amount of 500 give 500.
        const double received = std::max(ColumnReader::number(billRows, 1), ColumnReader::number(billRows, 2));
        // With 500 received and receipts of 500 nothing is left and the bill is skipped; with
        // receipts of 300 the remaining 200 sends it on. Receipts above the received amount give a
        // negative rest and are skipped too.
        if (received - receipted.value(id) <= CustomerReceiptView::kEpsilon)
            continue;
        // Tested after the amounts, so the status is read only for bills with money left over.
        // Bills that pass are known not to be cancelled, hence the fixed false below.
        if (cancelled.at(billRows, 3))
            continue;
        deriver.add(receiptViewBill(billRows, id, received, false, billTexts), derived);
    }
    return rows;
}

// The whole cash flow on one reader, at the point in time of its transaction.
std::vector<CustomerCashFlowRow> readAll(Transaction &reader)
{
    std::vector<CustomerCashFlowRow> rows;
    rows.reserve(RowidSpan().capacityBelow(largestRowid(reader, QStringLiteral("customer_payments"))) +
                 RowidSpan().capacityBelow(largestRowid(reader, QStringLiteral("bills"))) + 16);
    // Receipts come first, then derived rows, then refunds. The joined list is not sorted by date.
    readReceipts(reader, {}, rows);
    // The receipts are read a second time here for their sums. Sharing the transaction keeps both
    // reads equal, so a receipt cannot be listed as a row and yet be missing from the sums.
    std::vector<CustomerCashFlowRow> derived = deriveFromBills(reader, receiptSums(reader));
    std::move(derived.begin(), derived.end(), std::back_inserter(rows));
    for (const Row &refund : ReturnStore(reader).refundPayments(ReturnKind::sale))
        rows.push_back(CustomerCashFlowRow::fromMap(refund));
    return rows;
}

} // namespace

QVariantMap AccountCashFlowStore::getAccountOpeningBalances(const QString &branch) const
{
    // TOTAL gives 0.0 over an empty table where SUM would give NULL. For all branches the openings
    // add up: cash of 1000 and 250 reads as 1250.
    const Rows rows =
        AllBranches::is(branch)
            ? m_database.rawQuery(
                  QStringLiteral("SELECT TOTAL(cash_opening) AS cash, TOTAL(digital_opening) AS digital "
                                 "FROM account_opening_balances"))
            : m_database.rawQuery(QStringLiteral("SELECT cash_opening AS cash, digital_opening AS "
                                                 "digital FROM account_opening_balances WHERE branch = ?"),
                                  {branch});
    // A branch without a stored row gives an empty map here instead of an out-of-range access.
    const QVariantMap row = rows.value(0);
    return {{QStringLiteral("cash"), RowValue::real(row, QStringLiteral("cash"))},
            {QStringLiteral("digital"), RowValue::real(row, QStringLiteral("digital"))}};
}

void AccountCashFlowStore::saveAccountOpeningBalances(const QString &branch, double cash, double digital)
{
    // The all-branches figure is a sum over rows, so there is no single row that an edit of it
    // could go to.
    if (AllBranches::is(branch))
        throw StateError(QStringLiteral("Select one branch before editing opening balances."));
    // Refuses NaN and infinities before a transaction starts; zero and negative amounts pass.
    if (!std::isfinite(cash) || !std::isfinite(digital))
        throw StateError(QStringLiteral("Enter valid opening balances."));
    m_database.transaction([&](Transaction &txn) {
        // Replace removes a conflicting row and inserts this one whole, so a column not listed
        // here would fall back to its default instead of keeping its value.
        txn.insert(QStringLiteral("account_opening_balances"),
                   {{QStringLiteral("branch"), branch},
                    {QStringLiteral("cash_opening"), cash},
                    {QStringLiteral("digital_opening"), digital},
                    {QStringLiteral("updated_at"), Timestamp::now()}},
                   ConflictAlgorithm::Replace);
    });
}

QString AccountCashFlowStore::loanEntriesSql()
{
    // A repayment needs the status ACTIVE in any letter case and an existing loan; a NULL status
    // drops it. A loan without a disbursement type counts as EXISTING and gives no entry, nor does
    // an amount of 0.01 or less.
    return QStringLiteral("SELECT ") + kPaymentColumns +
           QStringLiteral(" FROM loan_payments lp JOIN loans l ON l.id = lp.loan_id "
                          "WHERE UPPER(lp.payment_status) = 'ACTIVE' UNION ALL SELECT ") +
           kDisbursementColumns +
           QStringLiteral(" FROM loans l WHERE UPPER(COALESCE(l.disbursement_type, 'EXISTING')) = 'NEW_RECEIVED' "
                          "AND COALESCE(l.disbursement_amount, 0) > 0.01");
}

Rows AccountCashFlowStore::getLoanPaymentsForAccounts() const
{
    // The order applies to the whole union through the column names of its first half. As
    // disbursement ids are negative, they follow the repayments of the same date: 12, 9, then -3.
    return m_database.rawQuery(loanEntriesSql() + QStringLiteral(" ORDER BY payment_date DESC, id DESC"));
}

QString AccountCashFlowStore::receiptViewBillsSql(const SqlReader &reader)
{
    // The text ends at the table name so that a caller can append a condition, as deriveFromBills
    // does with its span.
    return QStringLiteral("SELECT %1 FROM bills")
        .arg(ColumnReader::columnsOrNull(
            reader, QStringLiteral("bills"),
            {QStringLiteral("id"), QStringLiteral("advance_paid"), QStringLiteral("received_amount"),
             QStringLiteral("bill_status"), QStringLiteral("customer_id"), QStringLiteral("branch"),
             QStringLiteral("financial_year"), QStringLiteral("bill_number"), QStringLiteral("payment_date"),
             QStringLiteral("payment_mode"), QStringLiteral("bill_date")}));
}

CustomerReceiptView::Bill AccountCashFlowStore::receiptViewBill(const Statement &row, qint64 id, double received,
                                                                std::array<ColumnReader::SharedTexts, 11> &texts)
{
    // Judges the status from the row itself, using pool 3, which the helper leaves alone. The
    // erp:: prefix is needed because the plain name would find this member and not the helper.
    return erp::receiptViewBill(row, id, received, CustomerReceiptView::isCancelled(texts[3].at(row, 3)), texts);
}

CustomerReceiptView::HistoryByBill AccountCashFlowStore::receiptViewHistory(const SqlReader &reader)
{
    CustomerReceiptView::HistoryByBill history;
    // A database without this table gives an empty history, so bills are then derived without
    // history entries.
    if (!reader.tableExists(QStringLiteral("payment_history")))
        return history;
    Statement rows(reader, QStringLiteral("SELECT %1 FROM payment_history")
                               .arg(ColumnReader::columnsOrNull(
                                   reader, QStringLiteral("payment_history"),
                                   {QStringLiteral("id"), QStringLiteral("bill_id"), QStringLiteral("payment_amount"),
                                    QStringLiteral("payment_date"), QStringLiteral("payment_mode")})));
    while (rows.next()) {
        // Entries are grouped under the bill id in column 1. The query sets no order, and each
        // entry carries its own id along.
        CustomerReceiptView::addHistory(history, Lenient::toInt(ColumnReader::value(rows, 1)),
                                        {Lenient::toInt(ColumnReader::value(rows, 0)), ColumnReader::number(rows, 2),
                                         ColumnReader::value(rows, 3), ColumnReader::value(rows, 4)});
    }
    return history;
}

Rows AccountCashFlowStore::getSupplierCashFlowPayments() const
{
    // Read at one point in time, so payments and returns agree.
    return m_database.transaction(
        [&](Transaction &txn) {
            Rows rows =
                txn.rawQuery(QStringLiteral("SELECT * FROM supplier_payments ORDER BY payment_date DESC,id DESC"));
            // Refunds are appended after the sorted payments, so the list as a whole is not in
            // date order.
            rows.append(ReturnStore(txn).refundPayments(ReturnKind::purchase));
            return rows;
        },
        Database::TransactionMode::Deferred);
}

std::vector<CustomerCashFlowRow> AccountCashFlowStore::getCustomerCashFlowPayments() const
{
    // One read transaction on the caller's connection (a read of the pool
    // when a screen asks): the parts once read at once on connections of
    // their own cost a thread and a connection each for little on two cores.
    return m_database.transaction([](Transaction &txn) { return readAll(txn); }, Database::TransactionMode::Deferred);
}

} // namespace erp
