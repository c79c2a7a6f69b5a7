#include "database/accounts/account_cash_flow_store.h"

#include "database/returns/return_store.h"
#include "database/sqlite/column_reader.h"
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

// The receipts in stored order: both connections sum them in the same order,
// so equal receipts give bit-equal sums.
QString receiptsSql(const SqlReader &reader, const QStringList &columns)
{
    return QStringLiteral("SELECT %1 FROM customer_payments NOT INDEXED ORDER BY rowid")
        .arg(ColumnReader::columnsOrNull(reader, QStringLiteral("customer_payments"), columns));
}

qint64 largestId(const SqlReader &reader, const QString &table)
{
    return Lenient::toInt(reader.scalar(QStringLiteral("SELECT MAX(id) FROM %1").arg(table)));
}

bool hasOwnFile(const QString &path)
{
    return !path.isEmpty() && path != QLatin1String(":memory:") && QFileInfo::exists(path);
}

// The read-only receipts derived from bills, with the receipt sums they were
// derived against.
struct DerivedRows {
    CustomerReceiptView::ReceiptSums receipted;
    std::vector<CustomerCashFlowRow> rows;
};

// Each bill's money that its receipts do not explain, in the bills' order.
std::vector<CustomerCashFlowRow> deriveFromBills(const SqlReader &reader,
                                                 const CustomerReceiptView::ReceiptSums &receipted)
{
    const CustomerReceiptView::HistoryByBill history = AccountCashFlowStore::receiptViewHistory(reader);

    // Most bills are explained by their receipts, and a cancelled one
    // explains nothing: only the others are read whole, and each gives its
    // rows as it is read.
    std::vector<CustomerCashFlowRow> rows;
    CustomerReceiptView::Deriver deriver(receipted, history);
    const auto derived = [&rows](CustomerCashFlowRow &&row) { rows.push_back(std::move(row)); };
    std::array<ColumnReader::SharedTexts, 11> billTexts;
    Statement billRows(reader, AccountCashFlowStore::receiptViewBillsSql(reader));
    while (billRows.next()) {
        const std::optional<qint64> storedId = billRows.integer(0);
        const qint64 id = storedId ? *storedId : Lenient::toInt(ColumnReader::value(billRows, 0));
        const double received = std::max(ColumnReader::number(billRows, 1), ColumnReader::number(billRows, 2));
        if (received - receipted.value(id) <= CustomerReceiptView::kEpsilon)
            continue;
        if (CustomerReceiptView::isCancelled(billTexts[3].at(billRows, 3)))
            continue;
        deriver.add(AccountCashFlowStore::receiptViewBill(billRows, id, received, billTexts), derived);
    }
    return rows;
}

// The receipt sums and the rows derived against them, read at one point in
// time on a read-only connection of this thread's own.
DerivedRows deriveOnOwnConnection(const QString &path)
{
    const std::unique_ptr<Database> own = Database::open(path, Database::OpenMode::OneThreadReadOnly);
    return own->transaction(
        [](Transaction &txn) {
            DerivedRows out{CustomerReceiptView::ReceiptSums(largestId(txn, QStringLiteral("bills"))), {}};
            Statement receipts(txn, receiptsSql(txn, {QStringLiteral("bill_id"), QStringLiteral("amount")}));
            while (receipts.next()) {
                const std::optional<qint64> billId = receipts.integer(0);
                out.receipted.add(billId ? *billId : Lenient::toInt(ColumnReader::value(receipts, 0)),
                                  ColumnReader::number(receipts, 1));
            }
            out.rows = deriveFromBills(txn, out.receipted);
            return out;
        },
        Database::TransactionMode::Deferred);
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
    m_database.transaction([&](Transaction &txn) {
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
    CustomerReceiptView::Bill bill;
    bill.id = id;
    bill.received = received;
    bill.cancelled = CustomerReceiptView::isCancelled(texts[3].at(row, 3));
    bill.customerId = ColumnReader::value(row, 4);
    bill.branch = texts[5].at(row, 5);
    bill.financialYear = texts[6].at(row, 6);
    bill.billNumber = ColumnReader::value(row, 7);
    bill.paymentDate = texts[8].at(row, 8);
    bill.paymentMode = texts[9].at(row, 9);
    bill.billDate = texts[10].at(row, 10);
    return bill;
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
    // The bills' rows are derived on a second connection of their own while
    // this one reads the receipts: on a busy file each half takes hundreds
    // of milliseconds. A file without a path of its own is read here alone.
    std::future<DerivedRows> fromBills;
    if (const QString path = m_database.path(); hasOwnFile(path))
        fromBills = std::async(std::launch::async, [path] { return deriveOnOwnConnection(path); });

    return m_database.transaction(
        [&](Transaction &txn) {
            std::vector<CustomerCashFlowRow> rows;
            const qint64 largestBill = largestId(txn, QStringLiteral("bills"));
            // The largest ids bound the rows (receipts, then a derived one
            // per bill at most): a busy file holds half a million, and
            // growing the list copies them.
            rows.reserve(
                std::size_t(std::clamp<qint64>(largestId(txn, QStringLiteral("customer_payments")), 0, 1 << 22) +
                            std::clamp<qint64>(largestBill, 0, 1 << 22)) +
                16);
            CustomerReceiptView::ReceiptSums receipted(largestBill);
            // One pool per column: each holds its own repeated texts.
            std::array<ColumnReader::SharedTexts, 11> shared;
            Statement payments(txn, receiptsSql(txn, kReceiptColumns));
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
                row.referenceNumber = ColumnReader::value(payments, 9);
                row.notes = shared[10].at(payments, 10);
                // A bill id stored as an integer needs no lenient reading.
                const std::optional<qint64> billId = payments.integer(3);
                receipted.add(billId ? *billId : Lenient::toInt(row.billId), row.amount);
            }
            const Rows refunds = ReturnStore(txn).refundPayments(ReturnKind::sale);

            // The other connection's rows stand only when the receipts it
            // summed are the ones read here (nothing was saved between the
            // two reads); otherwise they are derived again on this one.
            std::optional<DerivedRows> derived;
            if (fromBills.valid()) {
                try {
                    derived = fromBills.get();
                } catch (const std::exception &) {
                    derived.reset();
                }
                if (derived && !(derived->receipted == receipted))
                    derived.reset();
            }
            if (!derived)
                derived = DerivedRows{receipted, deriveFromBills(txn, receipted)};

            rows.reserve(rows.size() + derived->rows.size() + std::size_t(refunds.size()));
            std::move(derived->rows.begin(), derived->rows.end(), std::back_inserter(rows));
            for (const Row &refund : refunds)
                rows.push_back(CustomerCashFlowRow::fromMap(refund));
            return rows;
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
