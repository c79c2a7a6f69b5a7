#include "database/accounts/account_cash_flow_store.h"

#include "database/accounts/money_ledger.h"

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

#include <QFileInfo>
#include <QHash>

#include <future>
#include <iterator>
#include <latch>
#include <limits>
#include <optional>

#include <algorithm>
#include <array>
#include <cmath>

namespace erp {

namespace {

const QString kPaymentColumns = QStringLiteral(
    "lp.id, lp.loan_id, lp.payment_date, lp.payment_type, lp.principal_amount, lp.interest_amount, "
    "lp.total_amount, lp.payment_mode, lp.reference_number, lp.notes, lp.payment_status, lp.cancelled_at, "
    "lp.cancellation_reason, lp.created_at, l.branch, l.loan_name, l.lender_name, 'PAYMENT' AS entry_kind");
const QString kDisbursementColumns = QStringLiteral(
    "-l.id, l.id, l.loan_date, 'LOAN DISBURSEMENT', 0.0, 0.0, l.disbursement_amount, l.disbursement_mode, '', "
    "'New Loan Received', 'ACTIVE', NULL, NULL, l.created_at, l.branch, l.loan_name, l.lender_name, 'DISBURSEMENT'");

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
    return QStringLiteral("SELECT %1 FROM customer_payments NOT INDEXED%2 ORDER BY rowid")
        .arg(ColumnReader::columnsOrNull(reader, QStringLiteral("customer_payments"), columns), RowidSpan::kWhere);
}

qint64 largestId(const SqlReader &reader, const QString &table)
{
    return Lenient::toInt(reader.scalar(QStringLiteral("SELECT MAX(id) FROM %1").arg(table)));
}

qint64 largestRowid(const SqlReader &reader, const QString &table)
{
    return Lenient::toInt(reader.scalar(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(table)));
}

bool hasOwnFile(const QString &path)
{
    return !path.isEmpty() && path != QLatin1String(":memory:") && QFileInfo::exists(path);
}

// The bill on the row of `receiptViewBillsSql`, whose status is judged.
CustomerReceiptView::Bill receiptViewBill(const Statement &row, qint64 id, double received, bool cancelled,
                                          std::array<ColumnReader::SharedTexts, 11> &texts)
{
    CustomerReceiptView::Bill bill;
    bill.id = id;
    bill.received = received;
    bill.cancelled = cancelled;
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
    CustomerReceiptView::ReceiptSums receipted(largestId(reader, QStringLiteral("bills")));
    Statement receipts(reader, receiptsSql(reader, {QStringLiteral("bill_id"), QStringLiteral("amount")}));
    RowidSpan().bindTo(receipts);
    while (receipts.next()) {
        // A bill id stored as an integer needs no lenient reading.
        const std::optional<qint64> billId = receipts.integer(0);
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
        const double received = std::max(ColumnReader::number(billRows, 1), ColumnReader::number(billRows, 2));
        if (received - receipted.value(id) <= CustomerReceiptView::kEpsilon)
            continue;
        if (cancelled.at(billRows, 3))
            continue;
        deriver.add(receiptViewBill(billRows, id, received, false, billTexts), derived);
    }
    return rows;
}

// What one connection reads: receipts or derived rows of its span, and on
// the first the refunds.
struct Part {
    std::vector<CustomerCashFlowRow> rows;
    Rows refunds;
};

// The whole cash flow on one reader, at the point in time of its transaction.
std::vector<CustomerCashFlowRow> readAll(Transaction &reader)
{
    std::vector<CustomerCashFlowRow> rows;
    rows.reserve(RowidSpan().capacityBelow(largestRowid(reader, QStringLiteral("customer_payments"))) +
                 RowidSpan().capacityBelow(largestRowid(reader, QStringLiteral("bills"))) + 16);
    readReceipts(reader, {}, rows);
    std::vector<CustomerCashFlowRow> derived = deriveFromBills(reader, receiptSums(reader));
    std::move(derived.begin(), derived.end(), std::back_inserter(rows));
    for (const Row &refund : ReturnStore(reader).refundPayments(ReturnKind::sale))
        rows.push_back(CustomerCashFlowRow::fromMap(refund));
    return rows;
}

// Runs `work` in a read transaction on a read-only connection of this
// thread's own, counting `pinned` down once the transaction has fixed the
// point in time it reads at (or has failed before).
template <typename Work> Part onOwnConnection(const QString &path, std::latch &pinned, Work &&work)
{
    bool counted = false;
    try {
        const std::unique_ptr<Database> own = Database::open(path, Database::OpenMode::OneThreadReadOnly);
        // Each part walks its pages once: a small page cache is enough.
        own->scalar(QStringLiteral("PRAGMA cache_size = -4096"));
        return own->transaction(
            [&](Transaction &txn) {
                txn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"));
                counted = true;
                pinned.count_down();
                return work(txn);
            },
            Database::TransactionMode::Deferred);
    } catch (...) {
        if (!counted)
            pinned.count_down();
        throw;
    }
}

// The cash flow read in parts at once on connections of their own: spans
// of the receipts, and the rows derived from spans of the bills (each
// against every receipt). This thread reads the first receipts and gathers
// the others' rows behind them. None when the file changed while the parts
// fixed their point in time, so they may not have read the same rows.
std::optional<std::vector<CustomerCashFlowRow>> readInParallel(const Database &database, const QString &path)
{
    constexpr int kReceiptParts = 3, kBillParts = 3;
    const qint64 largestReceipt = largestRowid(database, QStringLiteral("customer_payments"));
    const qint64 largestBill = largestRowid(database, QStringLiteral("bills"));
    const std::vector<RowidSpan> receipts = RowidSpan::of(largestReceipt, kReceiptParts);

    // Every commit by another connection changes the data version: when it
    // reads the same before the parts begin and after all have fixed their
    // point in time, they read one and the same file.
    const QString dataVersion = QStringLiteral("PRAGMA data_version");
    const QVariant before = database.scalar(dataVersion);
    constexpr std::ptrdiff_t kParts = kReceiptParts + kBillParts;
    std::latch pinned(kParts);
    std::vector<std::future<Part>> others;
    const auto launch = [&](auto work) {
        others.push_back(
            std::async(std::launch::async, [&pinned, path, work] { return onOwnConnection(path, pinned, work); }));
    };
    try {
        for (auto span = receipts.begin() + 1; span != receipts.end(); ++span) {
            launch([span = *span](Transaction &txn) {
                Part part;
                part.rows.reserve(span.capacityBelow(largestRowid(txn, QStringLiteral("customer_payments"))));
                readReceipts(txn, span, part.rows);
                return part;
            });
        }
        for (const RowidSpan &bills : RowidSpan::of(largestBill, kBillParts))
            launch([bills](Transaction &txn) { return Part{deriveFromBills(txn, receiptSums(txn), bills), {}}; });
    } catch (...) {
        // A part that never started never counts itself down.
        pinned.count_down(kParts - 1 - std::ptrdiff_t(others.size()));
        throw;
    }

    bool unchanged = false;
    Part first = onOwnConnection(path, pinned, [&](Transaction &txn) {
        pinned.wait();
        unchanged = database.scalar(dataVersion) == before;
        Part part;
        // The other parts' rows follow these: room for all of them.
        part.rows.reserve(RowidSpan().capacityBelow(largestReceipt) + RowidSpan().capacityBelow(largestBill) + 16);
        readReceipts(txn, receipts.front(), part.rows);
        part.refunds = ReturnStore(txn).refundPayments(ReturnKind::sale);
        return part;
    });
    std::vector<CustomerCashFlowRow> rows = std::move(first.rows);
    for (std::future<Part> &other : others) {
        std::vector<CustomerCashFlowRow> more = other.get().rows;
        rows.reserve(rows.size() + more.size() + std::size_t(first.refunds.size()));
        std::move(more.begin(), more.end(), std::back_inserter(rows));
    }
    if (!unchanged)
        return std::nullopt;
    for (const Row &refund : first.refunds)
        rows.push_back(CustomerCashFlowRow::fromMap(refund));
    return rows;
}

} // namespace

QVariantMap AccountCashFlowStore::getAccountOpeningBalances(const QString &branch) const
{
    const Rows rows =
        AllBranches::is(branch)
            ? m_database.rawQuery(
                  QStringLiteral("SELECT TOTAL(cash_opening) AS cash, TOTAL(digital_opening) AS digital "
                                 "FROM account_opening_balances"))
            : m_database.rawQuery(QStringLiteral("SELECT cash_opening AS cash, digital_opening AS "
                                                 "digital FROM account_opening_balances WHERE branch = ?"),
                                  {branch});
    const QVariantMap row = rows.value(0);
    return {{QStringLiteral("cash"), RowValue::real(row, QStringLiteral("cash"))},
            {QStringLiteral("digital"), RowValue::real(row, QStringLiteral("digital"))}};
}

void AccountCashFlowStore::saveAccountOpeningBalances(const QString &branch, double cash, double digital)
{
    if (AllBranches::is(branch))
        throw StateError(QStringLiteral("Select one branch before editing opening balances."));
    if (!std::isfinite(cash) || !std::isfinite(digital))
        throw StateError(QStringLiteral("Enter valid opening balances."));
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        txn.insert(QStringLiteral("account_opening_balances"),
                   {{QStringLiteral("branch"), branch},
                    {QStringLiteral("cash_opening"), cash},
                    {QStringLiteral("digital_opening"), digital},
                    {QStringLiteral("updated_at"), Timestamp::now()}},
                   ConflictAlgorithm::Replace);
    }));
}

QString AccountCashFlowStore::loanEntriesSql()
{
    return QStringLiteral("SELECT ") + kPaymentColumns +
           QStringLiteral(" FROM loan_payments lp JOIN loans l ON l.id = lp.loan_id "
                          "WHERE UPPER(lp.payment_status) = 'ACTIVE' UNION ALL SELECT ") +
           kDisbursementColumns +
           QStringLiteral(" FROM loans l WHERE UPPER(COALESCE(l.disbursement_type, 'EXISTING')) = 'NEW_RECEIVED' "
                          "AND COALESCE(l.disbursement_amount, 0) > 0.01");
}

Rows AccountCashFlowStore::getLoanPaymentsForAccounts() const
{
    return m_database.rawQuery(loanEntriesSql() + QStringLiteral(" ORDER BY payment_date DESC, id DESC"));
}

QString AccountCashFlowStore::receiptViewBillsSql(const SqlReader &reader)
{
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
    return erp::receiptViewBill(row, id, received, CustomerReceiptView::isCancelled(texts[3].at(row, 3)), texts);
}

CustomerReceiptView::HistoryByBill AccountCashFlowStore::receiptViewHistory(const SqlReader &reader)
{
    CustomerReceiptView::HistoryByBill history;
    if (!reader.tableExists(QStringLiteral("payment_history")))
        return history;
    Statement rows(reader, QStringLiteral("SELECT %1 FROM payment_history")
                               .arg(ColumnReader::columnsOrNull(
                                   reader, QStringLiteral("payment_history"),
                                   {QStringLiteral("id"), QStringLiteral("bill_id"), QStringLiteral("payment_amount"),
                                    QStringLiteral("payment_date"), QStringLiteral("payment_mode")})));
    while (rows.next()) {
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
            rows.append(ReturnStore(txn).refundPayments(ReturnKind::purchase));
            return rows;
        },
        Database::TransactionMode::Deferred);
}

std::vector<CustomerCashFlowRow> AccountCashFlowStore::getCustomerCashFlowPayments() const
{
    // On a busy file each part takes a hundred milliseconds or more: a file
    // with a path of its own is read in parts on connections of their own
    // at once. Read here alone otherwise, or when the file changed under
    // the parts or one of them failed.
    if (const QString path = m_database.path(); hasOwnFile(path) && !m_database.inTransaction()) {
        try {
            if (std::optional<std::vector<CustomerCashFlowRow>> rows = readInParallel(m_database, path))
                return std::move(*rows);
        } catch (const std::exception &) {
        }
    }
    return m_database.transaction([](Transaction &txn) { return readAll(txn); }, Database::TransactionMode::Deferred);
}

} // namespace erp
