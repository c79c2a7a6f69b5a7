#include "database/reports/report_customer_sums_read.h"

#include "database/reports/report_bill_figures.h"
#include "database/reports/report_row_reader.h"
#include "database/reports/report_sql.h"
#include "database/sqlite/rowid_span.h"
#include "database/sqlite/snapshot_parts.h"
#include "database/sqlite/statement.h"
#include "models/reports/report_row_rules.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace erp {

namespace {

// Each part of the parallel read takes one span of a table's rowids.
constexpr int kBillParts = 4;
constexpr int kReceiptParts = 4;

// A bill as the sums need it.
struct Bill {
    qint64 id = 0;
    qint64 customer = 0;
    bool active = false;
    // Active, of a customer and of the branch.
    bool counted = false;
    double grand = 0.0;
    double received = 0.0;
    bool billInPeriod = false;
    // On its payment date, else its bill date.
    bool paidInPeriod = false;
};

// A receipt or refund as the sums need it.
struct Payment {
    qint64 customer = 0;
    qint64 bill = 0;
    double amount = 0.0;
    bool unbilled = false;
    bool inBranch = false;
    // Judged only for a receipt of a customer and of the branch.
    bool inPeriod = false;
};

// Raw columns, read by the rules here: a rule called in the select list runs
// for every row, whatever the row holds.
// Where the file keeps each bill's figures they are read instead of the
// bills: far narrower rows, whose status, customer and day the rules have
// read already (an unreadable day kept as '').
void readBills(const SqlReader &reader, const ReportFilter &filter, RowidSpan span, std::vector<Bill> &bills)
{
    ReportRowReader read(filter);
    const bool kept = ReportBillFigures::kept(reader);
    Statement rows(reader, (kept ? QStringLiteral("SELECT id, customer_id, grand, advance_paid, received_amount, "
                                                  "active, branch, day, payment_date FROM report_bill_figures")
                                 : QStringLiteral("SELECT id, customer_id, grand_total, advance_paid, received_amount, "
                                                  "bill_status, branch, bill_date, payment_date FROM bills")) +
                               RowidSpan::kWhere);
    span.bindTo(rows);
    while (rows.next()) {
        Bill bill;
        bill.id = ReportRowReader::id(rows, 0);
        bill.customer = ReportRowReader::id(rows, 1);
        bill.active = kept ? rows.integer(5).value_or(0) != 0 : read.active(rows, 5);
        bill.counted = bill.active && bill.customer >= 1 && read.branch(rows, 6);
        if (bill.counted) {
            bill.grand = ReportRowReader::number(rows, 2);
            bill.received = std::max(ReportRowReader::number(rows, 3), ReportRowReader::number(rows, 4));
            // Under "All" every date is in the period, read or not.
            bill.billInPeriod = bill.paidInPeriod = true;
            if (!read.everyDay()) {
                const ReportRowReader::Day billDay = read.day(rows, 7);
                const ReportRowReader::Day paidDay = read.day(rows, 8);
                bill.billInPeriod = billDay.inPeriod;
                bill.paidInPeriod = paidDay.reads ? paidDay.inPeriod : billDay.inPeriod;
            }
        }
        bills.push_back(bill);
    }
}

void readPayments(Statement &rows, const ReportFilter &filter, std::vector<Payment> &payments)
{
    ReportRowReader read(filter);
    while (rows.next()) {
        Payment payment;
        payment.customer = ReportRowReader::id(rows, 0);
        payment.unbilled = rows.isNull(1);
        payment.bill = ReportRowReader::id(rows, 1);
        payment.amount = ReportRowReader::number(rows, 2);
        payment.inBranch = read.branch(rows, 4);
        payment.inPeriod = payment.customer >= 1 && payment.inBranch && read.inPeriod(rows, 3);
        payments.push_back(payment);
    }
}

void readReceipts(const SqlReader &reader, const ReportFilter &filter, RowidSpan span, std::vector<Payment> &payments)
{
    Statement rows(reader,
                   QStringLiteral("SELECT customer_id, bill_id, amount, payment_date, branch FROM customer_payments") +
                       RowidSpan::kWhere);
    span.bindTo(rows);
    readPayments(rows, filter, payments);
}

// The refunds of posted sale return notes, as receipts naming no bill.
void readRefunds(const SqlReader &reader, const ReportFilter &filter, std::vector<Payment> &payments)
{
    if (!reader.tableExists(QStringLiteral("document_returns")))
        return;
    Statement rows(reader, QStringLiteral("SELECT %1, NULL, -refund_paise / 100.0, return_date, branch FROM "
                                          "document_returns WHERE state = 'posted' AND kind = 'sale' AND "
                                          "refund_paise > 0")
                               .arg(ReportSql::id(QStringLiteral("party_id"))));
    readPayments(rows, filter, payments);
}

// The sums of the bills and payments, in their stored order.
IdTable<ReportCustomerSums> sumsOf(const std::vector<std::vector<Bill>> &billParts,
                                   const std::vector<std::vector<Payment>> &paymentParts, qint64 largestBill,
                                   qint64 largestCustomer)
{
    IdTable<ReportCustomerSums> sums(largestCustomer);
    // Each bill's own customer, so that its customer's receipts of the
    // branch are summed per bill, and which bills are active.
    IdTable<qint64> owner(largestBill);
    IdTable<char> active(largestBill);
    for (const std::vector<Bill> &bills : billParts) {
        for (const Bill &bill : bills) {
            owner[bill.id] = bill.customer;
            if (bill.active)
                active[bill.id] = 1;
        }
    }
    IdTable<double> linked(largestBill);
    IdTable<double> own(largestBill);
    for (const std::vector<Payment> &payments : paymentParts) {
        for (const Payment &payment : payments) {
            const qint64 bill = payment.bill;
            if (bill >= 1) {
                linked[bill] += payment.amount;
                if (payment.inBranch && payment.customer == owner.value(bill))
                    own[bill] += payment.amount;
            }
            if (payment.customer < 1 || !payment.inBranch)
                continue;
            ReportCustomerSums &sum = sums[payment.customer];
            if (payment.unbilled)
                sum.received += payment.amount;
            // In the period when it names no bill, an internal bill's
            // negative id or an active bill.
            if ((bill < 1 || active.value(bill) != 0) && payment.inPeriod)
                sum.periodReceipts += payment.amount;
        }
    }
    // Money a bill shows as received beyond its receipts counts as received,
    // in the balance beyond the customer's own receipts of the branch, in the
    // period beyond every receipt naming it.
    for (const std::vector<Bill> &bills : billParts) {
        for (const Bill &bill : bills) {
            if (!bill.counted)
                continue;
            ReportCustomerSums &sum = sums[bill.customer];
            sum.ownGrand += bill.grand;
            if (bill.billInPeriod)
                sum.periodSales += bill.grand;
            const double ownReceipts = own.value(bill.id);
            sum.received += ownReceipts + (bill.received > ownReceipts ? bill.received - ownReceipts : 0.0);
            const double beyond = bill.received - linked.value(bill.id);
            if (beyond > 0.01 && bill.paidInPeriod)
                sum.periodBeyondReceipts += beyond;
        }
    }
    return sums;
}

qint64 largestId(const SqlReader &reader, const char *table, const char *column)
{
    return ReportRowRules::id(
        reader.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(QLatin1String(column), QLatin1String(table))));
}

} // namespace

ReportCustomerSumsRead::ReportCustomerSumsRead(Database &database) : m_database(database)
{
    ReportSql::install(m_database);
}

IdTable<ReportCustomerSums>
ReportCustomerSumsRead::read(const ReportFilter &filter, const std::function<void()> &meanwhile, Mode mode,
                             const std::vector<std::function<void(const SqlReader &)>> &alongside) const
{
    std::exception_ptr meanwhileFailure;
    bool ran = false;
    const auto runMeanwhile = [&] {
        if (std::exchange(ran, true) || !meanwhile)
            return;
        try {
            meanwhile();
        } catch (...) {
            meanwhileFailure = std::current_exception();
        }
    };
    const qint64 largestBill = largestId(m_database, "bills", "id");
    const qint64 largestCustomer = largestId(m_database, "customers", "id");
    const SnapshotParts snapshot(m_database);
    if (mode == Mode::InParts && snapshot.available()) {
        const std::vector<RowidSpan> billSpans = RowidSpan::of(largestId(m_database, "bills", "rowid"), kBillParts);
        const std::vector<RowidSpan> receiptSpans =
            RowidSpan::of(largestId(m_database, "customer_payments", "rowid"), kReceiptParts);
        std::vector<std::vector<Bill>> billParts(billSpans.size());
        // The refunds follow the receipts.
        std::vector<std::vector<Payment>> paymentParts(receiptSpans.size() + 1);
        // The part that ends last sums what all have read, while this thread
        // may still be busy with `meanwhile`.
        std::atomic<int> reading = int(billSpans.size() + receiptSpans.size());
        std::optional<IdTable<ReportCustomerSums>> sums;
        const auto ended = [&] {
            if (--reading == 0)
                sums = sumsOf(billParts, paymentParts, largestBill, largestCustomer);
        };
        // This thread runs `meanwhile` once every part has fixed its point
        // in time.
        std::vector<SnapshotParts::Part> works = {[&](Database &) { runMeanwhile(); }};
        for (const std::function<void(const SqlReader &)> &work : alongside)
            works.push_back([&work](Database &own) { work(own); });
        for (std::size_t i = 0; i < billSpans.size(); ++i) {
            works.push_back([&, i](Database &txn) {
                readBills(txn, filter, billSpans[i], billParts[i]);
                ended();
            });
        }
        for (std::size_t i = 0; i < receiptSpans.size(); ++i) {
            works.push_back([&, i](Database &txn) {
                ReportSql::install(txn);
                readReceipts(txn, filter, receiptSpans[i], paymentParts[i]);
                if (i + 1 == receiptSpans.size())
                    readRefunds(txn, filter, paymentParts.back());
                ended();
            });
        }
        try {
            const bool unchanged = snapshot.run(works);
            if (meanwhileFailure)
                std::rethrow_exception(meanwhileFailure);
            if (unchanged && sums)
                return std::move(*sums);
        } catch (const std::exception &) {
            if (meanwhileFailure)
                throw;
            // Read again on this connection alone.
        }
    }
    runMeanwhile();
    if (meanwhileFailure)
        std::rethrow_exception(meanwhileFailure);
    return m_database.transaction(
        [&](Transaction &txn) {
            std::vector<std::vector<Bill>> billParts(1);
            std::vector<std::vector<Payment>> paymentParts(1);
            readBills(txn, filter, RowidSpan(), billParts.front());
            readReceipts(txn, filter, RowidSpan(), paymentParts.front());
            readRefunds(txn, filter, paymentParts.front());
            for (const std::function<void(const SqlReader &)> &work : alongside)
                work(txn);
            return sumsOf(billParts, paymentParts, largestBill, largestCustomer);
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
