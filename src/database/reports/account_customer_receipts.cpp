#include "database/reports/account_customer_receipts.h"

#include "database/dashboard/dashboard_date_sql.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_bill_read.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/statement.h"
#include "models/reports/report_row_rules.h"
#include "utils/money.h"

#include <algorithm>
#include <array>

namespace erp {

namespace {

const QStringList &receiptColumns()
{
    static const QStringList columns = {QStringLiteral("bill_id"),      QStringLiteral("amount"),
                                        QStringLiteral("payment_date"), QStringLiteral("branch"),
                                        QStringLiteral("payment_mode"), QStringLiteral("reference_number")};
    return columns;
}

// The receipt's amount and bills by both id rules from its bill id (column
// `bill`) and amount (the next column); whether either is odd.
AccountCustomerReceipts::Amount amountOf(const Statement &row, qint64 rowid, int bill, bool &odd)
{
    const double amount = ColumnReader::number(row, bill + 1);
    const Statement::ColumnType amountType = row.cell(bill + 1).type;
    const Statement::Cell stored = row.cell(bill);
    AccountCustomerReceipts::Amount receipt{rowid, 0, 0, amount};
    if (stored.type == Statement::ColumnType::Integer) {
        receipt.viewBill = receipt.reportBill = stored.integer;
    } else {
        const QVariant value = ColumnReader::value(row, bill);
        receipt.viewBill = Lenient::toInt(value);
        receipt.reportBill = ReportRowRules::id(value);
    }
    odd = stored.type != Statement::ColumnType::Integer ||
          (amountType != Statement::ColumnType::Integer && amountType != Statement::ColumnType::Real);
    return receipt;
}

// The row's receipt as the tab lists it, from its bill id on (columns as
// receiptColumns()).
AccountCustomerReceipts::Payment paymentOf(const Statement &row, int bill, qint64 reportBill, double amount,
                                           std::array<ColumnReader::SharedTexts, 2> &shared, ReportStoredCells &texts)
{
    // Receipt times make most dates distinct: not worth sharing.
    return {reportBill,
            shared[0].at(row, bill + 3),
            ReportBillRead::cellOf(texts, row, bill + 2),
            amount,
            ReportBillRead::cellOf(texts, row, bill + 5),
            shared[1].at(row, bill + 4)};
}

// A stretch of rowids one statement reads.
struct Run {
    qint64 first = 0;
    qint64 last = 0;

    // `sorted` rowids as runs, a new one wherever more than `gap` rowids lie
    // between two of them.
    static std::vector<Run> of(const std::vector<qint64> &sorted, qint64 gap)
    {
        std::vector<Run> runs;
        for (const qint64 rowid : sorted) {
            if (runs.empty() || rowid - runs.back().last > gap)
                runs.push_back({rowid, rowid});
            else
                runs.back().last = rowid;
        }
        return runs;
    }
    static bool within(const std::vector<Run> &runs, qint64 rowid)
    {
        const auto after =
            std::upper_bound(runs.begin(), runs.end(), rowid, [](qint64 id, const Run &run) { return id < run.first; });
        return after != runs.begin() && rowid <= std::prev(after)->last;
    }
};

// Reading a row costs far less than starting a statement: a stretch of
// other rows shorter than this is read through.
constexpr qint64 kRunGap = 1024;

} // namespace

AccountCustomerReceipts::KeptBills AccountCustomerReceipts::KeptBills::of(const SqlReader &reader)
{
    KeptBills bills;
    const QString table = ReportBillFigures::kTable;
    const qint64 count = Lenient::toInt(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)));
    if (count == 0) {
        bills.whole = true;
        return bills;
    }
    bills.first = Lenient::toInt(reader.scalar(QStringLiteral("SELECT MIN(id) FROM %1").arg(table)));
    bills.last = Lenient::toInt(reader.scalar(QStringLiteral("SELECT MAX(id) FROM %1").arg(table)));
    bills.whole = bills.last - bills.first + 1 == count;
    if (!bills.whole)
        return bills;
    Statement inactive(reader,
                       QStringLiteral("SELECT id FROM %1 WHERE active = 0 AND typeof(active) = 'integer'").arg(table));
    while (inactive.next())
        bills.inactive.push_back(inactive.integer(0).value_or(0));
    std::sort(bills.inactive.begin(), bills.inactive.end());
    return bills;
}

bool AccountCustomerReceipts::KeptBills::active(qint64 id) const
{
    return !std::binary_search(inactive.begin(), inactive.end(), id);
}

std::vector<AccountCustomerReceipts::Span> AccountCustomerReceipts::Span::of(qint64 largest, int parts)
{
    std::vector<Span> spans;
    std::optional<qint64> after;
    for (int part = 1; part < parts && largest >= parts; ++part) {
        const qint64 upTo = largest / parts * part;
        spans.push_back({after, upTo});
        after = upTo;
    }
    spans.push_back({after, std::nullopt});
    return spans;
}

AccountCustomerReceipts::Read AccountCustomerReceipts::span(const SqlReader &reader, ReportRowReader &period,
                                                            const Span &span, qint64 largestRowid, bool everyAmount)
{
    Read money;
    // The span's rowids bound its rows: room once, not grown a row at a time
    // (room never filled is never touched); sparse rowids are not trusted
    // beyond a few million rows.
    constexpr qint64 kMostRoom = qint64(1) << 22;
    const qint64 bound = std::clamp<qint64>(span.upTo.value_or(largestRowid) - span.after.value_or(0), 0, kMostRoom);
    if (everyAmount)
        money.amounts.reserve(std::size_t(bound));
    money.payments.reserve(std::size_t(bound));
    // A null sorts first, and texts after every number.
    QString where;
    if (span.after && span.upTo)
        where = QStringLiteral(" WHERE rowid > ? AND rowid <= ?");
    else if (span.after)
        where = QStringLiteral(" WHERE rowid > ?");
    else if (span.upTo)
        where = QStringLiteral(" WHERE rowid IS NULL OR rowid <= ?");
    Statement receipts(
        reader,
        QStringLiteral("SELECT %1 FROM customer_payments%2 ORDER BY rowid")
            .arg(ColumnReader::columnsOrNull(reader, QStringLiteral("customer_payments"), receiptColumns()), where));
    int index = 0;
    if (span.after)
        receipts.bind(++index, *span.after);
    if (span.upTo)
        receipts.bind(++index, *span.upTo);
    std::array<ColumnReader::SharedTexts, 2> shared;
    while (receipts.next()) {
        bool odd = false;
        const Amount receipt = amountOf(receipts, 0, 0, odd);
        if (odd) {
            money.oddBills.push_back(receipt.viewBill);
            money.oddBills.push_back(receipt.reportBill);
        }
        if (everyAmount || odd)
            money.amounts.push_back(receipt);
        if (period.inPeriod(receipts, 2))
            money.payments.push_back(paymentOf(receipts, 0, receipt.reportBill, receipt.amount, shared, money.texts));
    }
    return money;
}

AccountCustomerReceipts::Read AccountCustomerReceipts::period(const SqlReader &reader, ReportRowReader &period,
                                                              const ReportFilter &filter)
{
    Read money;
    const QString columns = ColumnReader::columnsOrNull(reader, QStringLiteral("customer_payments"), receiptColumns());
    // Receipts are written about in date order, with stretches of other
    // dates (older receipts entered later) between: the rowids of the plain
    // dates within the period's days (from the date index alone) part into
    // runs wherever a long stretch lies between two of them, and each run is
    // read in stored order; the other dates come through the index of those,
    // and only from outside the runs. The tab's own test then judges each row.
    const std::optional<ReportDayRange> days = ReportFilterRules::dayRange(filter);
    std::vector<qint64> plain;
    {
        Statement ids(reader, QStringLiteral("SELECT rowid FROM customer_payments WHERE payment_date >= ? AND "
                                             "payment_date < ?"));
        ids.bind(1, days->first.toString(Qt::ISODate));
        ids.bind(2, days->last.addDays(1).toString(Qt::ISODate));
        while (ids.next())
            plain.push_back(ids.integer(0).value_or(0));
    }
    std::sort(plain.begin(), plain.end());
    const std::vector<Run> runs = Run::of(plain, kRunGap);
    plain = {};

    // A receipt counts by its bill's kept status. Where the kept bills hold
    // every id of their range (no bill deleted), a bill is kept when it lies
    // in that range and active unless among the few inactive ones: no lookup
    // per receipt in the wide kept table. Otherwise each receipt looks its
    // bill up.
    const KeptBills kept = KeptBills::of(reader);
    const QString status = kept.whole
                               ? QStringLiteral("NULL")
                               : QStringLiteral("(SELECT active FROM %1 f WHERE f.id = customer_payments.bill_id)")
                                     .arg(ReportBillFigures::kTable);
    const QString select = QStringLiteral("SELECT rowid, %1, %2 FROM customer_payments WHERE ").arg(columns, status);
    constexpr int kBill = 1;
    constexpr int kDate = kBill + 2;
    constexpr int kActive = kBill + 6;
    std::vector<qint64> rowids;
    std::array<ColumnReader::SharedTexts, 2> shared;
    const auto take = [&](const Statement &receipts, qint64 rowid) {
        if (!period.inPeriod(receipts, kDate))
            return;
        bool odd = false;
        const Amount receipt = amountOf(receipts, rowid, kBill, odd);
        if (receipts.cell(kBill).type == Statement::ColumnType::Integer) {
            if (kept.whole) {
                if (kept.holds(receipt.reportBill))
                    money.statuses.emplace_back(receipt.reportBill, kept.active(receipt.reportBill));
            } else if (!receipts.isNull(kActive)) {
                money.statuses.emplace_back(receipt.reportBill, receipts.integer(kActive).value_or(1) != 0);
            }
        }
        rowids.push_back(rowid);
        money.payments.push_back(paymentOf(receipts, kBill, receipt.reportBill, receipt.amount, shared, money.texts));
    };
    for (const Run &run : runs) {
        Statement receipts(reader, select + QStringLiteral("rowid BETWEEN ? AND ?"));
        receipts.bind(1, run.first);
        receipts.bind(2, run.last);
        while (receipts.next())
            take(receipts, receipts.integer(0).value_or(0));
    }
    Statement other(reader, select + DashboardDateSql::irregularDate(QStringLiteral("payment_date")));
    while (other.next()) {
        const qint64 rowid = other.integer(0).value_or(0);
        if (!Run::within(runs, rowid))
            take(other, rowid);
    }
    // Listed in stored order, as a scan of every receipt lists them: the
    // dates' order is nearly that already.
    if (!std::is_sorted(rowids.begin(), rowids.end())) {
        std::vector<std::size_t> order(rowids.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&rowids](std::size_t a, std::size_t b) { return rowids[a] < rowids[b]; });
        std::vector<Payment> sorted;
        sorted.reserve(order.size());
        for (const std::size_t i : order)
            sorted.push_back(std::move(money.payments[i]));
        money.payments = std::move(sorted);
    }

    Statement odd(reader, QStringLiteral("SELECT rowid, bill_id, amount FROM customer_payments WHERE %1")
                              .arg(ReportBillFigures::kOddReceipts));
    while (odd.next()) {
        bool oddRow = false;
        const Amount receipt = amountOf(odd, odd.integer(0).value_or(0), 1, oddRow);
        money.oddBills.push_back(receipt.viewBill);
        money.oddBills.push_back(receipt.reportBill);
        money.amounts.push_back(receipt);
    }
    return money;
}

std::vector<AccountCustomerReceipts::Amount>
AccountCustomerReceipts::ofBills(const SqlReader &reader, std::vector<qint64> bills, const std::vector<Amount> &odd)
{
    std::sort(bills.begin(), bills.end());
    bills.erase(std::unique(bills.begin(), bills.end()), bills.end());
    std::vector<Amount> found(odd);
    // A few hundred ids a statement, each through the bill index.
    constexpr std::size_t kBatch = 500;
    for (std::size_t first = 0; first < bills.size(); first += kBatch) {
        const std::size_t count = std::min(kBatch, bills.size() - first);
        QStringList marks(qsizetype(count), QStringLiteral("?"));
        Statement receipts(reader, QStringLiteral("SELECT rowid, bill_id, amount FROM customer_payments WHERE bill_id "
                                                  "IN (%1) AND typeof(bill_id) = 'integer'")
                                       .arg(marks.join(QLatin1Char(','))));
        for (std::size_t i = 0; i < count; ++i)
            receipts.bind(int(i) + 1, bills[first + i]);
        while (receipts.next()) {
            bool oddRow = false;
            found.push_back(amountOf(receipts, receipts.integer(0).value_or(0), 1, oddRow));
        }
    }
    // In stored order; a receipt of an odd amount is both read and handed.
    std::sort(found.begin(), found.end(), [](const Amount &a, const Amount &b) { return a.rowid < b.rowid; });
    found.erase(
        std::unique(found.begin(), found.end(), [](const Amount &a, const Amount &b) { return a.rowid == b.rowid; }),
        found.end());
    return found;
}

} // namespace erp
