#include "database/reports/report_table_store.h"

#include "database/products/inventory_figure_sql.h"
#include "database/purchases/purchase_bill_store.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_bill_read.h"
#include "database/reports/report_id_table.h"
#include "database/reports/report_return_figures.h"
#include "database/reports/report_row_reader.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store.h"
#include "database/returns/return_store.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/read_pool.h"
#include "database/sqlite/snapshot_parts.h"
#include "database/sqlite/statement.h"
#include "models/customers/customer_due_rules.h"
#include "models/reports/report_row_rules.h"
#include "utils/money.h"

#include <QHash>

namespace erp {

ReportTableStore::ReportTableStore(Database &database) : m_database(database)
{
    ReportSql::install(m_database);
}

namespace {

// Of the period's return lines (ReportStore::periodReturnLines) those of the branch and period.
Rows branchReturnLines(const Rows &period, const ReportFilter &filter)
{
    Rows lines;
    for (const Row &line : period) {
        if (ReportFilterRules::branchMatches(filter, line.value(QStringLiteral("branch"))) &&
            ReportFilterRules::dateMatches(filter, line.value(QStringLiteral("return_date"))))
            lines.append(line);
    }
    return lines;
}

// ReportTableStore::periodReturnLines on `db`.
Rows branchReturnLines(Database &db, const ReportFilter &filter, bool figuresOnly = false)
{
    const ReportStore store(db);
    return branchReturnLines(figuresOnly ? store.periodReturnFigures(filter) : store.periodReturnLines(filter), filter);
}

// A job card's cells on a service invoice's row.
struct CardCells {
    QVariant number;
    QVariant category;
    QVariant status;
};

// The stored columns each bill's row shows and its receipts' sum, for the
// bills of `ids` (ascending) read over runs of neighbouring ids; `place`
// gives each bill's place in `lines`, plus one.
void readStoredColumns(Database &db, const QList<qint64> &ids, const IdTable<qsizetype> &place, ReportBillLine *lines)
{
    // The texts of this half's lines lie in a buffer of its own.
    const auto cells = std::make_shared<ReportStoredCells>();
    ReportBillRead::forEachRun(
        db,
        QStringLiteral("SELECT b.id, advance_paid, bill_date, bill_number, customer_id, grand_total, received_amount, "
                       "COALESCE((SELECT TOTAL(%1) FROM customer_payments p WHERE p.bill_id = b.id), 0.0) "
                       "FROM bills b WHERE b.id BETWEEN ? AND ?")
            .arg(ReportSql::number(QStringLiteral("p.amount"))),
        ids, [&](const Statement &row) {
            const std::optional<qint64> id = row.integer(0);
            const qsizetype at = id ? place.value(*id) : 0;
            if (at == 0)
                return;
            ReportBillLine &line = lines[at - 1];
            line.cells = cells;
            line.advancePaid = ReportBillRead::cellOf(*cells, row, 1);
            line.billDate = ReportBillRead::cellOf(*cells, row, 2);
            line.billNumber = ReportBillRead::cellOf(*cells, row, 3);
            line.customerId = ReportBillRead::cellOf(*cells, row, 4);
            line.grandTotal = ReportBillRead::cellOf(*cells, row, 5);
            line.receivedAmount = ReportBillRead::cellOf(*cells, row, 6);
            line.receipted = row.cell(7).real;
        });
}

// The period's posted return lines summed, and its sale ones.
struct ReturnSide {
    ReturnReportSummary summary;
    Rows saleLines;

    ReturnSide() = default;
    ReturnSide(const Rows &lines, const QString &branch)
        : summary(ReturnReportSummary::calculate(lines, branch, [](const QVariant &) { return true; }))
    {
        for (const Row &returned : lines) {
            if (returned.value(QStringLiteral("kind")).toString() == QLatin1String("sale"))
                saleLines.append(returned);
        }
    }
};

// The kept lines of the period's older bills and its returns, read on a
// second connection while the newer bills are read on the first.
struct OlderLines {
    QList<ReportBillLine> lines;
    ReturnSide returns;
};

// What each bill received and still owes, with its returns and return
// credit applied.
void settle(QList<ReportBillLine> &lines, const ReturnStore::BillReturns &returns)
{
    for (ReportBillLine &bill : lines) {
        const double grandTotal = bill.lenientNumber(bill.grandTotal);
        // A bill with returns or credit owes its net total less that credit.
        const qint64 returned = returns.returned.value(bill.id);
        const qint64 credited = returns.credited.value(bill.id);
        double owed = grandTotal;
        double creditApplied = 0.0;
        if (returned != 0 || credited != 0) {
            owed = Money::fromPaise(Money::toPaise(grandTotal) - returned);
            creditApplied = Money::fromPaise(credited);
            ReportStoredCells &cells = *bill.cells;
            bill.returnCells =
                cells.keep({cells.real(Money::fromPaise(returned)), cells.real(owed), cells.real(creditApplied)});
        }
        bill.paid = CustomerDueRules::receivedAmount(true, bill.lenientNumber(bill.advancePaid),
                                                     bill.lenientNumber(bill.receivedAmount), bill.receipted);
        bill.due = CustomerDueRules::dueAmount(owed, bill.paid, creditApplied);
    }
}

// The same for one span's lines with their own returns, on the connection
// that read them.
void settleSpan(Database &db, QList<ReportBillLine> &lines)
{
    QList<qint64> ids;
    ids.reserve(lines.size());
    for (const ReportBillLine &bill : lines)
        ids.append(bill.id);
    settle(lines, ReturnStore(db).returnsOf(ReturnKind::sale, ids, false));
}

// Kept lines read in two spans of ids at once where the file has a second
// connection in its read pool (a job queued there while its threads are busy
// runs here when waited for): the older bills, settled, and the return lines
// there into `older`, the newer here into `lines`, which hold the room for
// all. Whether the older span was read there; if not, every line is read
// here, so what fails is this read's.
bool readKeptLines(Database &db, const SnapshotParts &parts, const ReportFilter &filter, QList<ReportBillLine> &lines,
                   const std::shared_ptr<OlderLines> &older)
{
    const ReportBillRead read(db);
    const std::optional<ReportBillRead::IdSpan> span = parts.available() ? read.keptSpan(filter) : std::nullopt;
    if (!span || span->high <= span->low) {
        lines = read.readKeptLines(filter);
        return false;
    }
    // The return lines take about a fifth of a half's time.
    const qint64 split = span->low + (span->high - span->low + 1) * 9 / 20;
    const std::shared_ptr<ReadPool> pool = ReadPool::shared(db.path());
    HeldRead part(pool->submit([older, filter, low = span->low, split](Database &own) {
        older->lines = ReportBillRead(own).readKeptLines(filter, ReportBillRead::IdSpan{low, split - 1}, split - low);
        settleSpan(own, older->lines);
        older->returns = ReturnSide(branchReturnLines(own, filter), filter.branch);
        return std::any(true);
    }));
    lines = read.readKeptLines(filter, ReportBillRead::IdSpan{split, span->high}, span->high - span->low + 1);
    settleSpan(db, lines);
    part.ticket.wait();
    const bool olderRead = part.ticket.error().isEmpty() && part.ticket.result().has_value();
    if (!olderRead) {
        *older = {};
        lines = read.readKeptLines(filter);
    }
    return olderRead;
}

// The ids of every bill read (the newer kept lines, the older, the shared
// read's figures), the job cards the figures invoice, and their largest id.
struct BillIds {
    QList<qint64> ids;
    QList<qint64> cardIds;
    qint64 largest = 0;
};

BillIds idsOf(const QList<ReportBillLine> &lines, const QList<ReportBillLine> &older, const ReportBillRows &figures)
{
    BillIds found;
    found.ids.reserve(lines.size() + older.size());
    for (const ReportBillLine &bill : lines)
        found.ids.append(bill.id);
    for (const ReportBillLine &bill : older)
        found.ids.append(bill.id);
    for (const ReportBillRow &bill : figures) {
        found.ids.append(bill.id);
        found.largest = std::max(found.largest, bill.id);
        if (bill.jid > 0)
            found.cardIds.append(bill.jid);
    }
    return found;
}

// What is read beside the bills' own lines.
struct Alongside {
    QHash<qint64, CardCells> cards;
    ReturnStore::BillReturns returns;
    Rows returnLines;
};

// Without kept figures, the stored columns of the figures' bills into
// `lines` (by id, in two halves) and their job cards; unless the older span
// brought them, the bills' returns and the period's return lines. Read as
// parts of one point in time where the file allows, else here.
Alongside readAlongside(Database &db, const SnapshotParts &parts, const ReportFilter &filter, bool kept, bool olderRead,
                        const ReportBillRows &figures, const BillIds &found, QList<ReportBillLine> &lines)
{
    IdTable<qsizetype> place(kept ? 0 : found.largest);
    QList<qint64> firstHalf;
    QList<qint64> secondHalf;
    if (!kept) {
        for (qsizetype i = 0; i < figures.size(); ++i)
            place[figures.at(i).id] = i + 1;
        QList<qint64> ascending = found.ids;
        std::sort(ascending.begin(), ascending.end());
        firstHalf = ascending.first(ascending.size() / 2);
        secondHalf = ascending.sliced(ascending.size() / 2);
    }

    ReportBillLine *const line = lines.data();
    Alongside read;
    std::vector<SnapshotParts::Part> reads;
    if (!kept) {
        reads.push_back([&](Database &own) { readStoredColumns(own, firstHalf, place, line); });
        reads.push_back([&](Database &own) { readStoredColumns(own, secondHalf, place, line); });
        reads.push_back([&](Database &own) {
            ReportBillRead::forEachRun(own,
                                       QStringLiteral("SELECT id, job_card_number, service_category, job_status "
                                                      "FROM service_job_cards WHERE id BETWEEN ? AND ?"),
                                       found.cardIds, [&read](const Statement &row) {
                                           if (const std::optional<qint64> id = row.integer(0))
                                               read.cards.insert(*id, {row.value(1), row.value(2), row.value(3)});
                                       });
        });
    }
    // Each span read on two connections is settled where it was read.
    if (!olderRead) {
        reads.push_back(
            [&](Database &own) { read.returns = ReturnStore(own).returnsOf(ReturnKind::sale, found.ids, false); });
        reads.push_back([&](Database &own) { read.returnLines = branchReturnLines(own, filter); });
    }
    bool done = false;
    if (parts.available()) {
        try {
            done = parts.run(reads);
        } catch (const std::exception &) {
        }
    }
    if (!done) {
        // The pointer the parts write through stays this list's.
        if (!kept)
            std::fill(lines.begin(), lines.end(), ReportBillLine());
        read.cards.clear();
        SnapshotParts::runOn(db, reads);
    }
    return read;
}

// The shared read's figures, texts and job card cells on the lines of their
// places.
void addFigures(QList<ReportBillLine> &lines, ReportBillRows &figures, const QHash<qint64, CardCells> &cards)
{
    for (qsizetype i = 0; i < figures.size(); ++i) {
        ReportBillLine &bill = lines[i];
        ReportBillRow &figure = figures[i];
        bill.id = figure.id;
        bill.jid = figure.jid;
        if (!bill.cells)
            bill.cells = std::make_shared<ReportStoredCells>();
        bill.customerName = bill.cells->add(figure.customerName);
        bill.customerMobile = bill.cells->add(figure.customerMobile);
        bill.revenue = figure.revenue;
        bill.gst = figure.gst;
        bill.cost = figure.cost;
        if (figure.jid > 0) {
            const auto card = cards.constFind(figure.jid);
            if (card != cards.cend()) {
                bill.cardCells = bill.cells->keep(
                    {bill.cells->add(card->number), bill.cells->add(card->category), bill.cells->add(card->status)});
            }
        }
    }
}

// The report's sums, and its sales and service bills. The sales bills stay
// in the read's list, moved up over the service invoices taken out, the
// older bills' after them: a year's lines are not copied into a second list.
void sumInto(BillReport &report, QList<ReportBillLine> &lines, QList<ReportBillLine> &older)
{
    const qsizetype newer = lines.size();
    qsizetype sales = 0;
    for (qsizetype i = 0; i < newer + older.size(); ++i) {
        ReportBillLine &bill = i < newer ? lines[i] : older[i - newer];
        const double grand = bill.reportNumber(bill.grandTotal);
        report.sums.gst += bill.gst;
        if (bill.jid > 0) {
            report.sums.serviceRevenue += bill.revenue;
            report.sums.servicePartsCost += bill.cost;
            report.serviceInvoiceTotal += grand;
            report.serviceInvoiceDue += bill.due;
            report.serviceBills.append(std::move(bill));
        } else {
            report.sums.salesRevenue += bill.revenue;
            report.sums.salesCost += bill.cost;
            report.salesInvoiceTotal += grand;
            report.salesInvoiceReceived += bill.paid;
            report.salesInvoiceDue += bill.due;
            if (sales == lines.size())
                lines.append(std::move(bill));
            else if (sales != i)
                lines[sales] = std::move(bill);
            ++sales;
        }
    }
    lines.resize(sales);
    report.salesBills = std::move(lines);
}

} // namespace

Rows ReportTableStore::periodReturnLines(const ReportFilter &filter, bool figuresOnly) const
{
    return branchReturnLines(m_database, filter, figuresOnly);
}

Rows ReportTableStore::periodReturnLines(const ReportFilter &filter, ReportReturnFigures &returns) const
{
    return branchReturnLines(returns.rows(m_database), filter);
}

BillReport ReportTableStore::bills(const ReportFilter &filter) const
{
    // Where the file keeps each bill's figures, its lines come from them in
    // one read with their stored columns, receipts and job cards; else the
    // figures of the shared bill read, then per bill the stored columns its
    // table and the due rules read, with its receipts, and for a service
    // invoice its job card. The bills' returns either way.
    const SnapshotParts parts(m_database, [](Database &own) { ReportSql::install(own); });
    const bool kept = ReportBillFigures::kept(m_database);
    QList<ReportBillLine> lines;
    ReportBillRows figures;
    const auto older = std::make_shared<OlderLines>();
    bool olderRead = false;
    if (kept) {
        olderRead = readKeptLines(m_database, parts, filter, lines, older);
    } else {
        figures = ReportStore(m_database).readPeriodBills(filter);
        lines.resize(figures.size());
    }
    const BillIds found = idsOf(lines, older->lines, figures);
    Alongside read = readAlongside(m_database, parts, filter, kept, olderRead, figures, found, lines);

    BillReport report;
    ReturnSide returnSide = olderRead ? std::move(older->returns) : ReturnSide(read.returnLines, filter.branch);
    report.returns = returnSide.summary;
    report.saleReturnLines = std::move(returnSide.saleLines);
    addFigures(lines, figures, read.cards);
    if (!olderRead)
        settle(lines, read.returns);
    sumInto(report, lines, older->lines);
    return report;
}

PurchaseReport ReportTableStore::purchases(const ReportFilter &filter) const
{
    PurchaseReport report;
    // Read by column: a row map per purchase cost more than the sums.
    QHash<qint64, double> items;
    {
        // Grouped by the stored id, which walks the bill's line index in
        // order; grouped by the read id instead, every line would be sorted
        // first. The few stored ids that read as one id add up here.
        Statement rows(m_database, QStringLiteral("SELECT %1, TOTAL(%2) FROM purchase_items GROUP BY purchase_bill_id")
                                       .arg(ReportSql::id(QStringLiteral("purchase_bill_id")),
                                            ReportSql::number(QStringLiteral("quantity"))));
        while (rows.next())
            items[rows.integer(0).value_or(0)] += rows.cell(1).real;
    }

    // The period's bills by their stored dates (plain ones by the date index);
    // the rules below still decide on each. Kept as compact lines: a row map
    // per bill cost more than reading them.
    const ReportClause period = ReportSql::date(filter, QStringLiteral("purchase_date"));
    Statement bills(m_database, PurchaseBillStore::purchaseBillFiguresSql(period.sql));
    int index = 0;
    for (const QVariant &arg : period.args)
        bills.bind(++index, arg);
    // Plain dates judged by their text, as the other tabs' reads do.
    ReportRowReader read(filter);
    const auto cells = std::make_shared<ReportStoredCells>();
    QList<ReportPurchaseLine> &lines = report.purchases;
    QList<qint64> ids;
    while (bills.next()) {
        if (!read.active(bills, 7) || !read.branch(bills, 8) || !read.inPeriod(bills, 1))
            continue;
        ReportPurchaseLine line;
        line.cells = cells;
        ReportPurchaseLine::Cell *const columns[] = {
            &line.id,         &line.purchaseDate,     &line.purchaseNumber,     &line.supplierName,
            &line.grandTotal, &line.paidAmount,       &line.paymentMode,        &line.billStatus,
            &line.branch,     &line.linkedPaidAmount, &line.linkedBalanceAmount};
        for (int column = 0; column < int(std::size(columns)); ++column)
            *columns[column] = ReportBillRead::cellOf(*cells, bills, column);
        ids.append(Lenient::toInt(line.value(line.id)));
        lines.append(std::move(line));
    }

    // The return projection of the bills that have returns or credit, as
    // the purchase list shows them.
    const ReturnStore returnStore(m_database);
    const ReturnStore::BillReturns returns = returnStore.returnsOf(ReturnKind::purchase, ids, true);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ReportPurchaseLine &line = lines[i];
        const qint64 id = ids.at(i);
        const qint64 returned = returns.returned.value(id);
        const qint64 credited = returns.credited.value(id);
        if (returned != 0 || credited != 0) {
            const ReturnStore::ProjectedFigures figures =
                returnStore.projectBill(ReturnKind::purchase, id, Lenient::toDouble(line.value(line.grandTotal)),
                                        Lenient::toDouble(line.value(line.linkedPaidAmount)),
                                        Lenient::toDouble(line.value(line.paidAmount)), returned, credited);
            line.returnsApplied = true;
            line.returnedAmount = figures.returned;
            line.netTotal = figures.net;
            line.returnCreditApplied = figures.credited;
            line.balanceAmount = figures.balance;
            const auto notes = returns.notes.constFind(id);
            if (notes != returns.notes.cend())
                line.returnNotes = notes.value();
            line.linkedPaidAmount = cells->real(figures.paid);
            line.linkedBalanceAmount = cells->real(figures.balance);
        }
        const QVariant grandTotal = line.value(line.grandTotal);
        line.paid = PurchaseReport::purchasePaid(line.value(line.linkedPaidAmount), line.value(line.paidAmount));
        line.balance = PurchaseReport::purchaseBalance(line.value(line.linkedBalanceAmount), grandTotal, line.paid);
        report.total += ReportRowRules::n(grandTotal);
        report.paid += line.paid;
        report.balance += line.balance;
        report.itemsPurchased += items.value(ReportRowRules::id(line.value(line.id)));
    }
    const Rows returnLines = periodReturnLines(filter);
    report.returns = ReturnReportSummary::calculate(returnLines, filter.branch, [](const QVariant &) { return true; });
    for (const Row &line : returnLines) {
        if (line.value(QStringLiteral("kind")).toString() == QLatin1String("purchase"))
            report.returnLines.append(line);
    }
    return report;
}

namespace {

// The trend's rows by day and branch. A year's bills fall on a few hundred
// days and branches: each pair's row is looked up once.
class TrendRows {
public:
    explicit TrendRows(TrendReport::Builder &builder) : m_builder(builder) {}

    TrendRow *at(const QString &day, const QVariant &branch)
    {
        const QString key = day + QChar(0x1f) + (branch.isNull() ? QString(QChar(1)) : branch.toString());
        auto found = m_rowOf.constFind(key);
        if (found == m_rowOf.cend())
            found = m_rowOf.insert(key, m_builder.at(QDate::fromString(day, Qt::ISODate), branch));
        return *found;
    }

    // The rows of `sql` as (day, branch, then the values of `fields`), each
    // added to its day's and branch's row as it is read: a sort of every
    // source's rows by day costs more than the sums.
    void add(Database &db, const QString &sql, const QVariantList &args,
             std::initializer_list<double TrendRow::*> fields)
    {
        Statement rows(db, sql);
        int index = 0;
        for (const QVariant &arg : args)
            rows.bind(++index, arg);
        while (rows.next()) {
            const Statement::Cell day = rows.cell(0);
            if (day.type == Statement::ColumnType::Null)
                continue;
            const Statement::Cell branch = rows.cell(1);
            m_key.clear();
            m_key.append(day.utf8.data(), day.utf8.size());
            m_key += '\x1f';
            if (branch.type == Statement::ColumnType::Null)
                m_key += '\x01';
            else
                m_key.append(branch.utf8.data(), branch.utf8.size());
            auto found = m_rowOfText.constFind(m_key);
            if (found == m_rowOfText.cend())
                found = m_rowOfText.insert(m_key,
                                           m_builder.at(QDate::fromString(rows.text(0), Qt::ISODate), rows.value(1)));
            TrendRow *row = *found;
            if (!row)
                continue;
            int column = 2;
            for (double TrendRow::*field : fields)
                row->*field += ColumnReader::number(rows, column++);
        }
    }

private:
    TrendReport::Builder &m_builder;
    QHash<QString, TrendRow *> m_rowOf;
    QHash<QByteArray, TrendRow *> m_rowOfText;
    QByteArray m_key;
};

// The period's bills by their day and branch; a bill without a readable
// date counts in no group.
void addBills(TrendRows &rows, const ReportBillRows &bills)
{
    for (const ReportBillRow &bill : bills) {
        if (bill.day.isEmpty())
            continue;
        if (TrendRow *row = rows.at(bill.day, bill.branch)) {
            row->revenue += bill.revenue;
            row->gst += bill.gst;
            row->cost += bill.cost;
        }
    }
}

// The kept figures summed per day and stored branch; the rows join those
// of one branch text.
void addBillDays(TrendRows &rows, const ReportBillDaySums &days)
{
    for (const ReportBillDaySum &day : days) {
        if (day.day.isEmpty())
            continue;
        if (TrendRow *row = rows.at(day.day, day.branch)) {
            row->revenue += day.sums.salesRevenue + day.sums.serviceRevenue;
            row->gst += day.sums.gst;
            row->cost += day.sums.salesCost + day.sums.servicePartsCost;
        }
    }
}

// The counter's income, the developer desk's sales, expenses and payrolls.
void addOtherSources(Database &db, const ReportFilter &filter, TrendRows &rows)
{
    const ReportClause counter = ReportStore::periodRows(filter, QStringLiteral("bill_status"),
                                                         QStringLiteral("branch"), QStringLiteral("bill_date"));
    // The counter's income is revenue, and shown apart.
    rows.add(db,
             QStringLiteral("SELECT %1, CAST(branch AS TEXT), %2, %2 FROM esavai_bills WHERE %3")
                 .arg(ReportSql::day(QStringLiteral("bill_date")), ReportSql::number(QStringLiteral("service_income")),
                      counter.sql),
             counter.args, {&TrendRow::revenue, &TrendRow::esavai});
    // The developer desk's sales belong to the first active branch.
    if (ReportFilterRules::branchMatches(filter, filter.firstActiveBranch)) {
        const ReportClause date = ReportSql::date(filter, QStringLiteral("sale_date"));
        rows.add(db,
                 QStringLiteral("SELECT %1, NULL, %2 FROM developer_sales WHERE %3 AND %4")
                     .arg(ReportSql::day(QStringLiteral("sale_date")), ReportSql::number(QStringLiteral("amount")),
                          ReportSql::active(QStringLiteral("sale_status")), date.sql),
                 date.args, {&TrendRow::revenue});
    }
    const ReportClause expenses = ReportStore::periodRows(filter, QStringLiteral("expense_status"),
                                                          QStringLiteral("branch"), QStringLiteral("expense_date"));
    rows.add(db,
             QStringLiteral("SELECT %1, CAST(branch AS TEXT), %2 FROM (%3) WHERE %4")
                 .arg(ReportSql::day(QStringLiteral("expense_date")), ReportSql::number(QStringLiteral("amount")),
                      ReportStore::expenseSource(db), expenses.sql),
             expenses.args, {&TrendRow::expense});
    if (db.tableExists(QStringLiteral("staff_payrolls"))) {
        const ReportClause payrolls = ReportStore::payrollRows(filter);
        // By paid date where the period counts salaries so, else on the
        // first day of the salary month.
        const QString day = ReportFilterRules::payrollByPaidDate(filter)
                                ? ReportSql::day(QStringLiteral("paid_date"))
                                : ReportSql::monthDay(QStringLiteral("salary_month"));
        rows.add(db,
                 QStringLiteral("SELECT %1, CAST(branch AS TEXT), %2 FROM staff_payrolls WHERE %3")
                     .arg(day, ReportSql::number(QStringLiteral("salary_after_absence")), payrolls.sql),
                 payrolls.args, {&TrendRow::expense});
    }
}

QDate trendDay(const QVariant &value)
{
    return ReportRowRules::day(value).value_or(QDate());
}

// Each sale return line lowers its day's revenue, GST and known cost; how
// many lines have no known cost.
qint64 lowerBySaleReturns(TrendReport::Builder &builder, const Rows &lines, const QString &branch)
{
    qint64 withoutCost = 0;
    for (const Row &line : lines) {
        const ReturnReportSummary one =
            ReturnReportSummary::calculate({line}, branch, [](const QVariant &) { return true; });
        if (line.value(QStringLiteral("kind")).toString() != QLatin1String("sale"))
            continue;
        withoutCost += one.saleLinesWithoutCost;
        if (TrendRow *row =
                builder.at(trendDay(line.value(QStringLiteral("return_date"))), line.value(QStringLiteral("branch")))) {
            row->revenue += Money::fromPaise(one.saleTaxPaise - one.saleTotalPaise);
            row->cost -= Money::fromPaise(one.saleCostPaise);
            row->gst -= Money::fromPaise(one.saleTaxPaise);
        }
    }
    return withoutCost;
}

// Loan payments carry their interest; a disbursement still makes its group.
void addLoanInterest(TrendReport::Builder &builder, const Rows &entries, const ReportFilter &filter)
{
    for (const Row &payment : entries) {
        if (!ReportFilterRules::branchMatches(filter, payment.value(QStringLiteral("branch"))) ||
            !ReportFilterRules::dateMatches(filter, payment.value(QStringLiteral("payment_date"))))
            continue;
        if (TrendRow *row = builder.at(trendDay(payment.value(QStringLiteral("payment_date"))),
                                       payment.value(QStringLiteral("branch"))))
            row->expense += ReportRowRules::n(payment.value(QStringLiteral("interest_amount")));
    }
}

} // namespace

TrendReport ReportTableStore::trend(const ReportFilter &filter, const ReportBillRows *bills,
                                    const ReportBillDaySums *days, ReportReturnFigures *returns) const
{
    const QString period = filter.period;
    TrendReport::Builder builder(period == QLatin1String("Year") || period == QLatin1String("All"),
                                 filter.headOfficeTown);
    TrendRows rows(builder);
    // Where the file keeps each bill's figures their sums per day are read
    // (by the P&L read when it hands them on) instead of the period's bills,
    // reading less than the period's rows hold.
    if (ReportBillFigures::kept(m_database)) {
        ReportBillDaySums ownDays;
        if (!days) {
            ownDays = ReportStore(m_database).readBillDaySums(filter);
            days = &ownDays;
        }
        addBillDays(rows, *days);
    } else {
        ReportBillRows ownBills;
        if (!bills) {
            ownBills = ReportStore(m_database).readPeriodBills(filter);
            bills = &ownBills;
        }
        addBills(rows, *bills);
    }
    addOtherSources(m_database, filter, rows);
    const qint64 withoutCost = lowerBySaleReturns(
        builder, returns ? periodReturnLines(filter, *returns) : periodReturnLines(filter, true), filter.branch);
    addLoanInterest(builder, ReportStore(m_database).periodLoanEntries(filter), filter);
    TrendReport report = builder.finish();
    report.returnLinesWithoutCost = withoutCost;
    return report;
}

InventoryReport ReportTableStore::inventory() const
{
    InventoryReport report;
    for (const Row &product : m_database.rawQuery(
             QStringLiteral("SELECT name, category, sku, stock, minimum_stock, purchase_price, sale_price, %1 AS "
                            "cost_of_goods FROM products p ORDER BY LOWER(name), id")
                 .arg(InventoryFigureSql::goodsCost(QStringLiteral("p.id"),
                                                    ReportSql::number(QStringLiteral("p.purchase_price"))))))
        report.add(product);
    return report;
}

} // namespace erp
