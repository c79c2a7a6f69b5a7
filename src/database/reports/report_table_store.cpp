#include "database/reports/report_table_store.h"

#include "database/products/inventory_figure_sql.h"
#include "database/purchases/purchase_bill_store.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_bill_read.h"
#include "database/reports/report_id_table.h"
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

Rows ReportTableStore::periodReturnLines(const ReportFilter &filter, bool figuresOnly) const
{
    const ReportStore store(m_database);
    Rows lines;
    for (const Row &line : figuresOnly ? store.periodReturnFigures(filter) : store.periodReturnLines(filter)) {
        if (ReportFilterRules::branchMatches(filter, line.value(QStringLiteral("branch"))) &&
            ReportFilterRules::dateMatches(filter, line.value(QStringLiteral("return_date"))))
            lines.append(line);
    }
    return lines;
}

namespace {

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

} // namespace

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
    // Kept lines are read in two spans of ids at once where the file has a
    // second connection in its read pool (a job queued there while its
    // threads are busy runs here when waited for): the older bills and the
    // return lines there, the newer here, which hold the room for all.
    const auto older = std::make_shared<OlderLines>();
    bool olderRead = false;
    if (kept) {
        const ReportBillRead read(m_database);
        const std::optional<ReportBillRead::IdSpan> span = parts.available() ? read.keptSpan(filter) : std::nullopt;
        if (span && span->high > span->low) {
            // The return lines take about a fifth of a half's time.
            const qint64 split = span->low + (span->high - span->low + 1) * 9 / 20;
            const std::shared_ptr<ReadPool> pool = ReadPool::shared(m_database.path());
            HeldRead part(pool->submit([older, filter, low = span->low, split](Database &own) {
                older->lines =
                    ReportBillRead(own).readKeptLines(filter, ReportBillRead::IdSpan{low, split - 1}, split - low);
                settleSpan(own, older->lines);
                older->returns = ReturnSide(ReportTableStore(own).periodReturnLines(filter), filter.branch);
                return std::any(true);
            }));
            lines = read.readKeptLines(filter, ReportBillRead::IdSpan{split, span->high}, span->high - span->low + 1);
            settleSpan(m_database, lines);
            part.ticket.wait();
            olderRead = part.ticket.error().isEmpty() && part.ticket.result().has_value();
            if (!olderRead) {
                // Read again here, so what fails is this read's.
                *older = {};
                lines = read.readKeptLines(filter);
            }
        } else {
            lines = read.readKeptLines(filter);
        }
    } else {
        figures = ReportStore(m_database).readPeriodBills(filter);
        lines.resize(figures.size());
    }
    qint64 largest = 0;
    QList<qint64> ids;
    QList<qint64> cardIds;
    ids.reserve(lines.size() + older->lines.size());
    for (const ReportBillLine &bill : lines)
        ids.append(bill.id);
    for (const ReportBillLine &bill : older->lines)
        ids.append(bill.id);
    for (const ReportBillRow &bill : figures) {
        ids.append(bill.id);
        largest = std::max(largest, bill.id);
        if (bill.jid > 0)
            cardIds.append(bill.jid);
    }
    // Without kept figures the stored columns are read by id, in two halves.
    IdTable<qsizetype> place(kept ? 0 : largest);
    QList<qint64> firstHalf;
    QList<qint64> secondHalf;
    if (!kept) {
        for (qsizetype i = 0; i < figures.size(); ++i)
            place[figures.at(i).id] = i + 1;
        QList<qint64> ascending = ids;
        std::sort(ascending.begin(), ascending.end());
        firstHalf = ascending.first(ascending.size() / 2);
        secondHalf = ascending.sliced(ascending.size() / 2);
    }

    ReportBillLine *const line = lines.data();
    QHash<qint64, CardCells> cards;
    ReturnStore::BillReturns returns;
    Rows returnLines;
    std::vector<SnapshotParts::Part> reads;
    if (!kept) {
        reads.push_back([&](Database &db) { readStoredColumns(db, firstHalf, place, line); });
        reads.push_back([&](Database &db) { readStoredColumns(db, secondHalf, place, line); });
        reads.push_back([&](Database &db) {
            ReportBillRead::forEachRun(db,
                                       QStringLiteral("SELECT id, job_card_number, service_category, job_status "
                                                      "FROM service_job_cards WHERE id BETWEEN ? AND ?"),
                                       cardIds, [&cards](const Statement &row) {
                                           if (const std::optional<qint64> id = row.integer(0))
                                               cards.insert(*id, {row.value(1), row.value(2), row.value(3)});
                                       });
        });
    }
    // Each span read on two connections is settled where it was read.
    if (!olderRead) {
        reads.push_back([&](Database &db) { returns = ReturnStore(db).returnsOf(ReturnKind::sale, ids, false); });
        reads.push_back([&](Database &db) { returnLines = ReportTableStore(db).periodReturnLines(filter); });
    }
    bool read = false;
    if (parts.available()) {
        try {
            read = parts.run(reads);
        } catch (const std::exception &) {
        }
    }
    if (!read) {
        // The pointer the parts write through stays this list's.
        if (!kept)
            std::fill(lines.begin(), lines.end(), ReportBillLine());
        cards.clear();
        SnapshotParts::runOn(m_database, reads);
    }

    BillReport report;
    ReturnSide returnSide = olderRead ? std::move(older->returns) : ReturnSide(returnLines, filter.branch);
    report.returns = returnSide.summary;
    report.saleReturnLines = std::move(returnSide.saleLines);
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
    if (!olderRead)
        settle(lines, returns);
    // The sales bills stay in the read's list, moved up over the service
    // invoices taken out, the older bills' after them: a year's lines are not
    // copied into a second list.
    const qsizetype newer = lines.size();
    qsizetype sales = 0;
    for (qsizetype i = 0; i < newer + older->lines.size(); ++i) {
        ReportBillLine &bill = i < newer ? lines[i] : older->lines[i - newer];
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
    return report;
}

PurchaseReport ReportTableStore::purchases(const ReportFilter &filter) const
{
    PurchaseReport report;
    // Read by column: a row map per purchase cost more than the sums.
    QHash<qint64, double> items;
    {
        Statement rows(m_database, QStringLiteral("SELECT %1, TOTAL(%2) FROM purchase_items GROUP BY 1")
                                       .arg(ReportSql::id(QStringLiteral("purchase_bill_id")),
                                            ReportSql::number(QStringLiteral("quantity"))));
        while (rows.next())
            items.insert(rows.integer(0).value_or(0), rows.cell(1).real);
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

TrendReport ReportTableStore::trend(const ReportFilter &filter, const ReportBillRows *bills,
                                    const ReportBillDaySums *days) const
{
    const QString period = filter.period;
    TrendReport::Builder builder(period == QLatin1String("Year") || period == QLatin1String("All"),
                                 filter.headOfficeTown);

    // The period's bills by their day and branch; a bill without a readable
    // date counts in no group.
    // Where the file keeps each bill's figures their sums per day are read
    // instead, reading less than the period's rows hold.
    const bool kept = ReportBillFigures::kept(m_database);
    ReportBillRows ownBills;
    if (kept) {
        bills = &ownBills;
    } else if (!bills) {
        ownBills = ReportStore(m_database).readPeriodBills(filter);
        bills = &ownBills;
    }
    // A year's bills fall on a few hundred days and branches: each pair's row
    // is looked up once.
    QHash<QString, TrendRow *> rowOf;
    const auto rowAt = [&](const QString &day, const QVariant &branch) {
        const QString key = day + QChar(0x1f) + (branch.isNull() ? QString(QChar(1)) : branch.toString());
        auto found = rowOf.constFind(key);
        if (found == rowOf.cend())
            found = rowOf.insert(key, builder.at(QDate::fromString(day, Qt::ISODate), branch));
        return *found;
    };
    for (const ReportBillRow &bill : *bills) {
        if (bill.day.isEmpty())
            continue;
        if (TrendRow *row = rowAt(bill.day, bill.branch)) {
            row->revenue += bill.revenue;
            row->gst += bill.gst;
            row->cost += bill.cost;
        }
    }

    // The other sources' rows as (day, branch, then the values of `fields`),
    // each added to its day's and branch's row as it is read: a sort of
    // every source's rows by day costs more than the sums.
    QHash<QByteArray, TrendRow *> rowOfText;
    QByteArray key;
    const auto addRows = [&](const QString &sql, const QVariantList &args,
                             std::initializer_list<double TrendRow::*> fields) {
        Statement rows(m_database, sql);
        int index = 0;
        for (const QVariant &arg : args)
            rows.bind(++index, arg);
        while (rows.next()) {
            const Statement::Cell day = rows.cell(0);
            if (day.type == Statement::ColumnType::Null)
                continue;
            const Statement::Cell branch = rows.cell(1);
            key.clear();
            key.append(day.utf8.data(), day.utf8.size());
            key += '\x1f';
            if (branch.type == Statement::ColumnType::Null)
                key += '\x01';
            else
                key.append(branch.utf8.data(), branch.utf8.size());
            auto found = rowOfText.constFind(key);
            if (found == rowOfText.cend())
                found = rowOfText.insert(key, builder.at(QDate::fromString(rows.text(0), Qt::ISODate), rows.value(1)));
            TrendRow *row = *found;
            if (!row)
                continue;
            int column = 2;
            for (double TrendRow::*field : fields)
                row->*field += ColumnReader::number(rows, column++);
        }
    };
    if (kept) {
        // Summed per day and stored branch (by the P&L read when it hands
        // them on); the rows join those of one branch text.
        ReportBillDaySums ownDays;
        if (!days) {
            ownDays = ReportStore(m_database).readBillDaySums(filter);
            days = &ownDays;
        }
        for (const ReportBillDaySum &day : *days) {
            if (day.day.isEmpty())
                continue;
            if (TrendRow *row = rowAt(day.day, day.branch)) {
                row->revenue += day.sums.salesRevenue + day.sums.serviceRevenue;
                row->gst += day.sums.gst;
                row->cost += day.sums.salesCost + day.sums.servicePartsCost;
            }
        }
    }
    const ReportClause counter = ReportStore::periodRows(filter, QStringLiteral("bill_status"),
                                                         QStringLiteral("branch"), QStringLiteral("bill_date"));
    // The counter's income is revenue, and shown apart.
    addRows(QStringLiteral("SELECT %1, CAST(branch AS TEXT), %2, %2 FROM esavai_bills WHERE %3")
                .arg(ReportSql::day(QStringLiteral("bill_date")), ReportSql::number(QStringLiteral("service_income")),
                     counter.sql),
            counter.args, {&TrendRow::revenue, &TrendRow::esavai});
    // The developer desk's sales belong to the first active branch.
    if (ReportFilterRules::branchMatches(filter, filter.firstActiveBranch)) {
        const ReportClause date = ReportSql::date(filter, QStringLiteral("sale_date"));
        addRows(QStringLiteral("SELECT %1, NULL, %2 FROM developer_sales WHERE %3 AND %4")
                    .arg(ReportSql::day(QStringLiteral("sale_date")), ReportSql::number(QStringLiteral("amount")),
                         ReportSql::active(QStringLiteral("sale_status")), date.sql),
                date.args, {&TrendRow::revenue});
    }
    const ReportClause expenses = ReportStore::periodRows(filter, QStringLiteral("expense_status"),
                                                          QStringLiteral("branch"), QStringLiteral("expense_date"));
    addRows(QStringLiteral("SELECT %1, CAST(branch AS TEXT), %2 FROM (%3) WHERE %4")
                .arg(ReportSql::day(QStringLiteral("expense_date")), ReportSql::number(QStringLiteral("amount")),
                     ReportStore::expenseSource(m_database), expenses.sql),
            expenses.args, {&TrendRow::expense});
    if (m_database.tableExists(QStringLiteral("staff_payrolls"))) {
        const ReportClause payrolls = ReportStore::payrollRows(filter);
        // By paid date where the period counts salaries so, else on the
        // first day of the salary month.
        const QString day = ReportFilterRules::payrollByPaidDate(filter)
                                ? ReportSql::day(QStringLiteral("paid_date"))
                                : ReportSql::monthDay(QStringLiteral("salary_month"));
        addRows(QStringLiteral("SELECT %1, CAST(branch AS TEXT), %2 FROM staff_payrolls WHERE %3")
                    .arg(day, ReportSql::number(QStringLiteral("salary_after_absence")), payrolls.sql),
                payrolls.args, {&TrendRow::expense});
    }
    const auto dayOf = [](const QVariant &value) { return ReportRowRules::day(value).value_or(QDate()); };

    // Each sale return line lowers its day's revenue, GST and known cost.
    qint64 withoutCost = 0;
    for (const Row &line : periodReturnLines(filter, true)) {
        const ReturnReportSummary one =
            ReturnReportSummary::calculate({line}, filter.branch, [](const QVariant &) { return true; });
        if (line.value(QStringLiteral("kind")).toString() != QLatin1String("sale"))
            continue;
        withoutCost += one.saleLinesWithoutCost;
        if (TrendRow *row =
                builder.at(dayOf(line.value(QStringLiteral("return_date"))), line.value(QStringLiteral("branch")))) {
            row->revenue += Money::fromPaise(one.saleTaxPaise - one.saleTotalPaise);
            row->cost -= Money::fromPaise(one.saleCostPaise);
            row->gst -= Money::fromPaise(one.saleTaxPaise);
        }
    }
    // Loan payments carry their interest; a disbursement still makes its group.
    for (const Row &payment : ReportStore(m_database).periodLoanEntries(filter)) {
        if (!ReportFilterRules::branchMatches(filter, payment.value(QStringLiteral("branch"))) ||
            !ReportFilterRules::dateMatches(filter, payment.value(QStringLiteral("payment_date"))))
            continue;
        if (TrendRow *row = builder.at(dayOf(payment.value(QStringLiteral("payment_date"))),
                                       payment.value(QStringLiteral("branch"))))
            row->expense += ReportRowRules::n(payment.value(QStringLiteral("interest_amount")));
    }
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
