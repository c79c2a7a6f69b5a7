#include "database/reports/report_customer_sums_read.h"

#include "database/dashboard/dashboard_date_sql.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_row_reader.h"
#include "database/reports/report_sql.h"
#include "database/sqlite/rowid_span.h"
#include "database/sqlite/snapshot_parts.h"
#include "database/sqlite/statement.h"
#include "models/reports/report_row_rules.h"
#include "utils/all_branches.h"

#include <QSet>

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
QString billSelect(bool kept)
{
    return kept ? QStringLiteral("SELECT id, customer_id, grand, advance_paid, received_amount, active, branch, day, "
                                 "payment_date FROM report_bill_figures")
                : QStringLiteral("SELECT id, customer_id, grand_total, advance_paid, received_amount, bill_status, "
                                 "branch, bill_date, payment_date FROM bills");
}

void readBills(Statement &rows, const ReportFilter &filter, bool kept, std::vector<Bill> &bills)
{
    ReportRowReader read(filter);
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

void readBills(const SqlReader &reader, const ReportFilter &filter, RowidSpan span, std::vector<Bill> &bills,
               bool useKept = true)
{
    const bool kept = useKept && ReportBillFigures::kept(reader);
    Statement rows(reader, billSelect(kept) + RowidSpan::kWhere);
    span.bindTo(rows);
    readBills(rows, filter, kept, bills);
}

// A payment row's first columns: customer, bill, amount, date and branch.
Payment paymentOf(const Statement &rows, ReportRowReader &read)
{
    Payment payment;
    payment.customer = ReportRowReader::id(rows, 0);
    payment.unbilled = rows.isNull(1);
    payment.bill = ReportRowReader::id(rows, 1);
    payment.amount = ReportRowReader::number(rows, 2);
    payment.inBranch = read.branch(rows, 4);
    payment.inPeriod = payment.customer >= 1 && payment.inBranch && read.inPeriod(rows, 3);
    return payment;
}

void readPayments(Statement &rows, const ReportFilter &filter, std::vector<Payment> &payments)
{
    ReportRowReader read(filter);
    while (rows.next())
        payments.push_back(paymentOf(rows, read));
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
                                          "refund_paise > 0 ORDER BY id")
                               .arg(ReportSql::id(QStringLiteral("party_id"))));
    readPayments(rows, filter, payments);
}

// What a counted bill adds to its customer's money received: its own
// receipts, and what it shows as received beyond them.
double billReceived(const Bill &bill, double ownReceipts)
{
    return ownReceipts + (bill.received > ownReceipts ? bill.received - ownReceipts : 0.0);
}

// The sums of the bills and payments, in their stored order; with `tails`,
// also where each customer's balance stood before its last counted bill.
IdTable<ReportCustomerSums> sumsOf(const std::vector<std::vector<Bill>> &billParts,
                                   const std::vector<std::vector<Payment>> &paymentParts, qint64 largestBill,
                                   qint64 largestCustomer, IdTable<ReportCustomerTail> *tails = nullptr)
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
            // Money of no bill and refunds are all in already: a tail holds
            // them, and a write of them reads its customer whole.
            if (tails)
                (*tails)[bill.customer] = {bill.id, sum.ownGrand, sum.received};
            sum.ownGrand += bill.grand;
            if (bill.billInPeriod)
                sum.periodSales += bill.grand;
            sum.received += billReceived(bill, own.value(bill.id));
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

// Every branch, every date: the balance's sums cover all of them.
ReportFilter everything()
{
    ReportFilter filter;
    filter.branch = AllBranches::kName;
    filter.period = QStringLiteral("All");
    return filter;
}

// The balance parts of `sums` that differ from nothing, with their tails
// (a customer of no counted bill stands where its money alone leaves it).
QHash<qint64, ReportCustomerSums> balanceParts(const IdTable<ReportCustomerSums> &sums,
                                               const IdTable<ReportCustomerTail> &tails,
                                               QHash<qint64, ReportCustomerTail> *keptTails)
{
    QHash<qint64, ReportCustomerSums> parts;
    for (const qint64 id : sums.ids()) {
        const ReportCustomerSums sum = sums.value(id);
        if (id >= 1 && (sum.ownGrand != 0.0 || sum.received != 0.0)) {
            ReportCustomerSums &part = parts[id];
            part.ownGrand = sum.ownGrand;
            part.received = sum.received;
            if (keptTails)
                keptTails->insert(id, tails.touched(id) ? tails.value(id)
                                                        : ReportCustomerTail{0, sum.ownGrand, sum.received});
        }
    }
    return parts;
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

namespace erp {

QHash<qint64, ReportCustomerSums> ReportCustomerSumsRead::balances(const SqlReader &reader, bool keptBills,
                                                                   QHash<qint64, ReportCustomerTail> *tails)
{
    // A version step or the check may be the first reader on its connection.
    ReportSql::install(reader);
    const ReportFilter filter = everything();
    std::vector<std::vector<Bill>> billParts(1);
    std::vector<std::vector<Payment>> paymentParts(1);
    readBills(reader, filter, RowidSpan(), billParts.front(), keptBills);
    readReceipts(reader, filter, RowidSpan(), paymentParts.front());
    readRefunds(reader, filter, paymentParts.front());
    const qint64 largestCustomer = largestId(reader, "customers", "id");
    IdTable<ReportCustomerTail> billTails(tails ? largestCustomer : 0);
    return balanceParts(sumsOf(billParts, paymentParts, largestId(reader, "bills", "id"), largestCustomer,
                               tails ? &billTails : nullptr),
                        billTails, tails);
}

QHash<qint64, ReportCustomerSums> ReportCustomerSumsRead::balancesOf(const SqlReader &reader,
                                                                     const QList<qint64> &customers,
                                                                     QHash<qint64, ReportCustomerTail> *tails)
{
    QHash<qint64, ReportCustomerSums> parts;
    if (customers.isEmpty())
        return parts;
    ReportSql::install(reader);
    const ReportFilter filter = everything();
    const QSet<qint64> wanted(customers.cbegin(), customers.cend());
    const QString list = QStringList(customers.size(), QStringLiteral("?")).join(QLatin1Char(','));
    const auto bindIds = [&customers](Statement &rows) {
        int index = 0;
        for (const qint64 id : customers)
            rows.bind(++index, id);
    };
    // Only a customer's own rows add to the balance: a receipt counts against
    // a bill of the same customer alone. Each part below holds them in the
    // order the whole read meets them, so that the sums come out the same to
    // the last bit. The kept bill figures hold customer ids as read already.
    std::vector<std::vector<Bill>> billParts(1);
    {
        Statement rows(reader, billSelect(true) + QStringLiteral(" WHERE customer_id IN (%1) ORDER BY id").arg(list));
        bindIds(rows);
        readBills(rows, filter, true, billParts.front());
    }
    // Receipts by their stored customer id, and those whose id is stored
    // otherwise than as an integer (a few, by their own index) when they read
    // as one of the customers. The status columns of the return notes are
    // kept off their index, which would walk every note.
    std::vector<std::vector<Payment>> paymentParts(2);
    {
        Statement rows(reader,
                       QStringLiteral("SELECT customer_id, bill_id, amount, payment_date, branch, rowid AS r FROM "
                                      "customer_payments WHERE customer_id IN (%1) UNION ALL SELECT customer_id, "
                                      "bill_id, amount, payment_date, branch, rowid FROM customer_payments WHERE rowid "
                                      "IN (SELECT rowid FROM customer_payments WHERE %2) ORDER BY r")
                           .arg(list, ReportCustomerSumsRead::oddId(QStringLiteral("customer_id"))));
        bindIds(rows);
        readPayments(rows, filter, paymentParts.front());
    }
    if (reader.tableExists(QStringLiteral("document_returns"))) {
        const QString refunds = QStringLiteral("SELECT %1, NULL, -refund_paise / 100.0, return_date, branch, id FROM "
                                               "document_returns WHERE +state = 'posted' AND +kind = 'sale' AND "
                                               "refund_paise > 0 AND ")
                                    .arg(ReportSql::id(QStringLiteral("party_id")));
        Statement rows(reader, refunds + QStringLiteral("party_id IN (%1) UNION ALL ").arg(list) + refunds +
                                   QStringLiteral("id IN (SELECT id FROM document_returns WHERE %1) ORDER BY 6")
                                       .arg(ReportCustomerSumsRead::oddId(QStringLiteral("party_id"))));
        bindIds(rows);
        readPayments(rows, filter, paymentParts.back());
    }
    for (std::vector<Payment> &payments : paymentParts) {
        payments.erase(std::remove_if(payments.begin(), payments.end(),
                                      [&wanted](const Payment &payment) { return !wanted.contains(payment.customer); }),
                       payments.end());
    }
    IdTable<ReportCustomerTail> billTails(0);
    parts = balanceParts(sumsOf(billParts, paymentParts, 0, 0, tails ? &billTails : nullptr), billTails, tails);
    return parts;
}

std::optional<ReportCustomerSums> ReportCustomerSumsRead::appended(const SqlReader &reader, qint64 customer,
                                                                   ReportCustomerTail &tail)
{
    ReportSql::install(reader);
    const ReportFilter filter = everything();
    // The bills the tail has not summed yet: its last one and every later
    // one of the customer, in bill order as the whole read meets them.
    std::vector<Bill> bills;
    {
        Statement rows(reader, billSelect(true) + QStringLiteral(" WHERE customer_id = ? AND id >= ? ORDER BY id"));
        rows.bind(1, customer);
        rows.bind(2, tail.lastBill);
        readBills(rows, filter, true, bills);
    }
    QSet<qint64> counted;
    for (const Bill &bill : bills) {
        if (bill.counted)
            counted.insert(bill.id);
    }
    // Every counted bill of the tail's is gone: the one before it is not
    // known here.
    if (counted.isEmpty() && tail.lastBill != 0)
        return std::nullopt;
    // The customer's own receipts naming those bills, in their stored order
    // (those naming a bill by an id stored otherwise than as an integer by
    // their own index, each receipt in one half alone).
    IdTable<double> own(0);
    if (!counted.isEmpty()) {
        const QList<qint64> ids(counted.cbegin(), counted.cend());
        const QString list = QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(','));
        Statement rows(
            reader, QStringLiteral("SELECT customer_id, bill_id, amount, payment_date, branch, rowid AS r FROM "
                                   "customer_payments WHERE bill_id IN (%1) AND typeof(bill_id) = 'integer' UNION ALL "
                                   "SELECT customer_id, "
                                   "bill_id, amount, payment_date, branch, rowid FROM customer_payments WHERE rowid "
                                   "IN (SELECT rowid FROM customer_payments WHERE %2) ORDER BY r")
                        .arg(list, ReportCustomerSumsRead::oddId(QStringLiteral("bill_id"))));
        int index = 0;
        for (const qint64 id : ids)
            rows.bind(++index, id);
        std::vector<Payment> payments;
        readPayments(rows, filter, payments);
        for (const Payment &payment : payments) {
            if (payment.bill >= 1 && counted.contains(payment.bill) && payment.inBranch && payment.customer == customer)
                own[payment.bill] += payment.amount;
        }
    }
    ReportCustomerSums sum;
    sum.ownGrand = tail.grandBefore;
    sum.received = tail.receivedBefore;
    for (const Bill &bill : bills) {
        if (!bill.counted)
            continue;
        tail = {bill.id, sum.ownGrand, sum.received};
        sum.ownGrand += bill.grand;
        sum.received += billReceived(bill, own.value(bill.id));
    }
    return sum;
}

QString ReportCustomerSumsRead::oddId(const QString &column)
{
    return QStringLiteral("typeof(%1) NOT IN ('integer', 'null')").arg(column);
}

} // namespace erp

namespace erp {

namespace {

// An amount with its place in the stored order and whose it is: a counted
// receipt or refund of the period and its customer (refunds after every
// receipt), or a receipt and the bill it names.
struct Placed {
    qint64 place = 0;
    qint64 owner = 0;
    double amount = 0.0;
};

bool byPlace(const Placed &a, const Placed &b)
{
    return a.place < b.place;
}

// What the kept figures tell of a bill: active, or cancelled or missing
// (none of them unless asked for).
enum BillStatus : char { kUnknown = 0, kActive = 1, kInactive = 2 };

// The status of each of the `bills` still unknown, a few hundred at once.
void readStatuses(const SqlReader &reader, std::vector<qint64> bills, IdTable<char> &statuses)
{
    std::sort(bills.begin(), bills.end());
    bills.erase(std::unique(bills.begin(), bills.end()), bills.end());
    constexpr std::size_t kChunk = 500;
    for (std::size_t from = 0; from < bills.size(); from += kChunk) {
        const std::size_t count = std::min(kChunk, bills.size() - from);
        Statement rows(reader, QStringLiteral("SELECT id, active FROM report_bill_figures WHERE id IN (%1)")
                                   .arg(QStringList(qsizetype(count), QStringLiteral("?")).join(QLatin1Char(','))));
        for (std::size_t i = 0; i < count; ++i) {
            rows.bind(int(i) + 1, bills[from + i]);
            statuses[bills[from + i]] = kInactive;
        }
        while (rows.next())
            statuses[rows.integer(0).value_or(0)] = rows.integer(1).value_or(0) != 0 ? kActive : kInactive;
    }
}

// The period's receipts that count (naming no bill, an internal bill's
// negative id or an active bill), then its refunds: the stored texts within
// the period's text range by the date index, and every date of another form
// outside that range by its partial index, each judged by the rule itself.
// A date of the plain form outside the range is outside the period. The
// bills of the period's days have their `statuses` read already; those of
// other bills are read for the receipts naming them.
std::vector<Placed> periodMoney(const SqlReader &reader, const ReportFilter &filter, const ReportDayRange &range,
                                IdTable<char> &statuses)
{
    const QString select = QStringLiteral(
        "SELECT customer_id, bill_id, amount, payment_date, branch, rowid FROM customer_payments WHERE ");
    const QString inRange = QStringLiteral("payment_date >= ?1 AND payment_date < ?2");
    // The other forms by rowid from their partial index: the planner would
    // rather walk a whole index that holds the columns.
    Statement rows(reader, select + inRange + QStringLiteral(" UNION ALL ") + select +
                               QStringLiteral("rowid IN (SELECT rowid FROM customer_payments WHERE %1) AND NOT (%2)")
                                   .arg(DashboardDateSql::irregularDate(QStringLiteral("payment_date")), inRange));
    rows.bind(1, range.first.toString(Qt::ISODate));
    rows.bind(2, range.last.addDays(1).toString(Qt::ISODate));
    ReportRowReader read(filter);
    // Each with the bill it names (0 for none that needs a status).
    std::vector<std::pair<Placed, qint64>> receipts;
    std::vector<qint64> unknown;
    while (rows.next()) {
        const Payment payment = paymentOf(rows, read);
        if (!payment.inPeriod)
            continue;
        const qint64 bill = payment.bill < 1 ? 0 : payment.bill;
        if (bill != 0 && statuses.value(bill) == kUnknown)
            unknown.push_back(bill);
        receipts.push_back({{rows.integer(5).value_or(0), payment.customer, payment.amount}, bill});
    }
    readStatuses(reader, std::move(unknown), statuses);
    std::vector<Placed> money;
    money.reserve(receipts.size());
    for (const auto &[receipt, bill] : receipts) {
        if (bill == 0 || statuses.value(bill) == kActive)
            money.push_back(receipt);
    }
    std::sort(money.begin(), money.end(), byPlace);
    std::vector<Payment> refunds;
    readRefunds(reader, filter, refunds);
    for (const Payment &refund : refunds) {
        if (refund.inPeriod)
            money.push_back({std::numeric_limits<qint64>::max(), refund.customer, refund.amount});
    }
    return money;
}

// Money bills of a customer show as received beyond every receipt naming
// them, on their payment date (else their bill date) in the period, in bill
// order, each bill's receipts summed in their stored order. Only bills the
// kept receipt totals name (by an index of their own) and those a receipt
// names by a bill id stored otherwise than as an integer (which those totals
// do not follow) may show any.
void addBeyondReceipts(const SqlReader &reader, const ReportFilter &filter, IdTable<ReportCustomerSums> &sums)
{
    const QString columns = QStringLiteral("SELECT id, customer_id, advance_paid, received_amount, day, payment_date "
                                           "FROM report_bill_figures WHERE active <> 0 AND ");
    const QString beyond =
        QStringLiteral("SELECT id FROM report_bill_figures WHERE ") + ReportBillFigures::kBeyondReceipts;
    // Receipts by place, and the bills they name.
    std::vector<Placed> naming;
    std::vector<qint64> oddBills;
    // By their own index: the planner would rather walk a whole index that
    // holds the columns.
    Statement odd(reader, QStringLiteral("SELECT rowid, bill_id, amount FROM customer_payments WHERE rowid IN "
                                         "(SELECT rowid FROM customer_payments WHERE %1)")
                              .arg(ReportCustomerSumsRead::oddId(QStringLiteral("bill_id"))));
    while (odd.next()) {
        const qint64 bill = ReportRowReader::id(odd, 1);
        if (bill < 1)
            continue;
        naming.push_back({odd.integer(0).value_or(0), bill, ReportRowReader::number(odd, 2)});
        oddBills.push_back(bill);
    }
    std::sort(oddBills.begin(), oddBills.end());
    oddBills.erase(std::unique(oddBills.begin(), oddBills.end()), oddBills.end());
    const QString integerNaming =
        QStringLiteral("SELECT rowid, bill_id, amount FROM customer_payments WHERE typeof(bill_id) = 'integer' AND ");
    const auto addNaming = [&](Statement &rows) {
        while (rows.next())
            naming.push_back(
                {rows.integer(0).value_or(0), rows.integer(1).value_or(0), ReportRowReader::number(rows, 2)});
    };
    {
        Statement rows(reader, integerNaming + QStringLiteral("bill_id IN (%1)").arg(beyond));
        addNaming(rows);
    }
    struct Candidate {
        qint64 id;
        qint64 customer;
        double received;
    };
    std::vector<Candidate> candidates;
    ReportRowReader read(filter);
    const auto addCandidates = [&](Statement &rows) {
        while (rows.next()) {
            const qint64 customer = ReportRowReader::id(rows, 1);
            const ReportRowReader::Day paidDay = read.day(rows, 5);
            if (customer >= 1 && (paidDay.reads ? paidDay.inPeriod : read.day(rows, 4).inPeriod))
                candidates.push_back({rows.integer(0).value_or(0), customer,
                                      std::max(ReportRowReader::number(rows, 2), ReportRowReader::number(rows, 3))});
        }
    };
    {
        Statement rows(reader, columns + QStringLiteral("id IN (%1)").arg(beyond));
        addCandidates(rows);
    }
    for (const qint64 id : oddBills) {
        Statement bill(reader, columns + QStringLiteral("id = ? AND id NOT IN (%1)").arg(beyond));
        bill.bind(1, id);
        addCandidates(bill);
        Statement rows(reader, integerNaming + QStringLiteral("bill_id = ? AND bill_id NOT IN (%1)").arg(beyond));
        rows.bind(1, id);
        addNaming(rows);
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) { return a.id < b.id; });
    std::sort(naming.begin(), naming.end(), [](const Placed &a, const Placed &b) {
        return a.owner != b.owner ? a.owner < b.owner : a.place < b.place;
    });
    auto receipt = naming.cbegin();
    for (const Candidate &bill : candidates) {
        while (receipt != naming.cend() && receipt->owner < bill.id)
            ++receipt;
        double linked = 0.0;
        for (; receipt != naming.cend() && receipt->owner == bill.id; ++receipt)
            linked += receipt->amount;
        const double money = bill.received - linked;
        if (money > 0.01)
            sums[bill.customer].periodBeyondReceipts += money;
    }
}

} // namespace

bool ReportCustomerSumsRead::addKeptPeriod(const SqlReader &reader, const ReportFilter &filter,
                                           IdTable<ReportCustomerSums> &sums)
{
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    if (!range || !AllBranches::is(filter.branch) || !ReportBillFigures::kept(reader))
        return false;
    ReportSql::install(reader);
    // The period's bills by the kept figures' day index, in bill order, with
    // the statuses of the bills of its days; an unreadable day is kept as ''
    // and lies in no dated period.
    struct Sale {
        qint64 id;
        qint64 customer;
        double grand;
    };
    std::vector<Sale> sales;
    IdTable<char> statuses(largestId(reader, "report_bill_figures", "id"));
    {
        ReportRowReader read(filter);
        Statement bills(reader, QStringLiteral("SELECT id, customer_id, grand, day, active FROM report_bill_figures "
                                               "WHERE active IN (0, 1) AND day >= ? AND day < ?"));
        bills.bind(1, range->first.toString(Qt::ISODate));
        bills.bind(2, range->last.addDays(1).toString(Qt::ISODate));
        while (bills.next()) {
            const qint64 id = ReportRowReader::id(bills, 0);
            const bool active = bills.integer(4).value_or(0) != 0;
            statuses[id] = active ? kActive : kInactive;
            const qint64 customer = ReportRowReader::id(bills, 1);
            if (active && customer >= 1 && read.day(bills, 3).inPeriod)
                sales.push_back({id, customer, ReportRowReader::number(bills, 2)});
        }
    }
    std::sort(sales.begin(), sales.end(), [](const Sale &a, const Sale &b) { return a.id < b.id; });
    for (const Sale &sale : sales)
        sums[sale.customer].periodSales += sale.grand;
    for (const Placed &money : periodMoney(reader, filter, *range, statuses))
        sums[money.owner].periodReceipts += money.amount;
    addBeyondReceipts(reader, filter, sums);
    return true;
}

bool ReportCustomerSumsRead::addKeptEveryDay(const SqlReader &reader, const ReportFilter &filter,
                                             IdTable<ReportCustomerSums> &sums)
{
    if (ReportFilterRules::dayRange(filter) || !AllBranches::is(filter.branch) || !ReportBillFigures::kept(reader))
        return false;
    ReportSql::install(reader);
    // Every counted bill is of the period: its sales are the own bills the
    // balance holds, added up in the same order.
    for (const qint64 id : sums.ids()) {
        ReportCustomerSums &sum = sums[id];
        sum.periodSales = sum.ownGrand;
    }
    // Receipts naming a bill count while it is active.
    IdTable<char> active(largestId(reader, "report_bill_figures", "id"));
    {
        Statement bills(reader, QStringLiteral("SELECT id FROM report_bill_figures WHERE active <> 0"));
        while (bills.next())
            active[ReportRowReader::id(bills, 0)] = 1;
    }
    std::vector<Payment> money;
    {
        Statement rows(reader, QStringLiteral("SELECT customer_id, bill_id, amount, payment_date, branch FROM "
                                              "customer_payments ORDER BY rowid"));
        readPayments(rows, filter, money);
    }
    readRefunds(reader, filter, money);
    for (const Payment &payment : money) {
        if (payment.inPeriod && (payment.bill < 1 || active.value(payment.bill) != 0))
            sums[payment.customer].periodReceipts += payment.amount;
    }
    addBeyondReceipts(reader, filter, sums);
    return true;
}

} // namespace erp
