#include "database/reports/report_bill_read.h"

#include "database/products/inventory_figure_sql.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_id_table.h"
#include "database/reports/report_sql.h"
#include "database/sqlite/snapshot_parts.h"
#include "database/sqlite/statement.h"
#include "models/reports/report_row_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace erp {

namespace {

// Ids further apart than this start a new run: a run reads the rows of every
// id between its ends, so a wide gap would read rows nobody asked for.
constexpr qint64 kRunGap = 64;

// A bill's stored texts (date, number, customer name and mobile) and its
// job card's take about 60 bytes together.
constexpr qsizetype kTextBytesPerBill = 64;

// The stored integer of a column; only such a value equals a bill's or a
// card's id.
std::optional<qint64> storedId(const Statement &read, int column)
{
    const Statement::Cell cell = read.cell(column);
    if (cell.type != Statement::ColumnType::Integer)
        return std::nullopt;
    return cell.integer;
}

double storedNumber(const Statement &read, int column)
{
    return read.cell(column).real;
}

// The lenient id and number of a stored value; plain stored numbers answer
// without the rules.
qint64 looseId(const Statement &read, int column)
{
    const Statement::Cell cell = read.cell(column);
    return cell.type == Statement::ColumnType::Integer ? cell.integer : ReportRowRules::id(read.value(column));
}

double looseNumber(const Statement &read, int column)
{
    const Statement::Cell cell = read.cell(column);
    if (cell.type == Statement::ColumnType::Integer || cell.type == Statement::ColumnType::Real)
        return cell.real;
    return ReportRowRules::n(read.value(column));
}

// The period's bills as stored (id, card id, the newest card invoiced by
// the bill's number, GST of a GST bill, grand total, subtotal, customer id,
// name and mobile, date, branch, whether the date is irregular): plain
// stored dates by the date index's range, the others through the partial
// index of irregular dates with their day read by the lenient reader.
// With `cardIndex` (the report index on cards' trimmed invoice numbers) each
// bill looks its card up there; without it the newest card of every number
// is gathered once, not scanned for per bill. In two slices that together
// hold each bill once: the two halves of the period's days (the irregular
// dates with the second), or under "All" the two halves of the ids up to
// `largestId`.
std::vector<ReportClause> periodBillRows(const ReportFilter &filter, bool cardIndex, qint64 largestId)
{
    const QString number = ReportSql::trimmedText(QStringLiteral("bills.bill_number"));
    const QString invoice = ReportSql::trimmedText(QStringLiteral("invoice_number"));
    const QString lookup =
        cardIndex ? QStringLiteral("SELECT MAX(id) FROM service_job_cards WHERE %1 = %2").arg(invoice, number)
                  : QStringLiteral("SELECT jid FROM jm WHERE inv = %1").arg(number);
    const QString with = cardIndex ? QString()
                                   : QStringLiteral("WITH jm AS MATERIALIZED (SELECT %1 AS inv, MAX(id) AS jid FROM "
                                                    "service_job_cards WHERE %1 <> '' GROUP BY 1) ")
                                         .arg(invoice);
    // Only asked for where the card id is not a plain positive one; the
    // caller still reads the card id by the rules first.
    const QString newestCard =
        QStringLiteral("CASE WHEN typeof(service_job_card_id) = 'integer' AND service_job_card_id > 0 THEN NULL "
                       "WHEN %1 <> '' THEN COALESCE((%2), 0) ELSE 0 END")
            .arg(number, lookup);
    // The two stored forms nearly every bill has answer without the calls.
    const QString gst = QStringLiteral("CASE WHEN bill_type = 'GST' THEN gst_total WHEN bill_type = 'NON-GST' THEN 0.0 "
                                       "WHEN UPPER(%1) = 'GST' THEN gst_total ELSE 0.0 END")
                            .arg(ReportSql::trimmedText(QStringLiteral("bill_type")));
    const ReportClause branch = ReportSql::branch(filter, QStringLiteral("branch"));
    const QString head = QStringLiteral("SELECT id, service_job_card_id, %1, %2, grand_total, subtotal, customer_id, "
                                        "customer_name, customer_mobile, %3, CAST(branch AS TEXT), %4 FROM bills "
                                        "WHERE %5 AND %6")
                             .arg(newestCard, gst);
    const QString active = ReportSql::active(QStringLiteral("bill_status")) + QStringLiteral(" AND ") + branch.sql;
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    const QString date = QStringLiteral("bill_date");
    if (!range) {
        const QString every = with + head.arg(date, QStringLiteral("NULL"), active, QStringLiteral("%1"));
        if (largestId < 2)
            return {{every.arg(QStringLiteral("1")), branch.args}};
        // A null id sorts below every number, a text above.
        const qint64 half = largestId / 2;
        return {{every.arg(QStringLiteral("(id IS NULL OR id <= ?)")), branch.args + QVariantList{half}},
                {every.arg(QStringLiteral("id > ?")), branch.args + QVariantList{half}}};
    }
    // Stored texts within the period's text range; those of the plain form
    // are the period's plain dates, the others are read with the last slice.
    const QString plain =
        with + head.arg(date, QStringLiteral("0"), active, QStringLiteral("bill_date >= ? AND bill_date < ?"));
    const ReportClause irregular = ReportSql::irregularDate(filter, date);
    const QString end = range->last.addDays(1).toString(Qt::ISODate);
    const QString irregularPart = head.arg(ReportSql::day(date), QStringLiteral("1"), active, irregular.sql);
    const QVariantList irregularArgs = branch.args + irregular.args;
    const auto last = [&](const QString &from) {
        return ReportClause{QStringLiteral("%1 UNION ALL %2").arg(plain, irregularPart),
                            branch.args + QVariantList{from, end} + irregularArgs};
    };
    const qint64 days = range->first.daysTo(range->last) + 1;
    if (days < 2)
        return {last(range->first.toString(Qt::ISODate))};
    const QString middle = range->first.addDays(days / 2).toString(Qt::ISODate);
    return {{plain, branch.args + QVariantList{range->first.toString(Qt::ISODate), middle}}, last(middle)};
}

// A kept row's first five columns (id, card, GST, revenue, cost): a bill whose
// cost is unkept and that invoices no card is priced from its lines later.
template <typename Line> void readKeptMoney(const Statement &read, Line &line, QList<qint64> &unmoved)
{
    line.id = storedId(read, 0).value_or(0);
    line.jid = storedId(read, 1).value_or(0);
    line.gst = storedNumber(read, 2);
    line.revenue = storedNumber(read, 3);
    // The cost's one cell answers both whether it is kept and its amount.
    const Statement::Cell cost = read.cell(4);
    if (cost.type == Statement::ColumnType::Null && line.jid <= 0)
        unmoved.append(line.id);
    else
        line.cost = cost.real;
}

} // namespace

template <typename Bills> void ReportBillRead::addLinesCost(Bills &bills, const QList<qint64> &ids) const
{
    if (ids.isEmpty())
        return;
    const qint64 largest = *std::max_element(ids.cbegin(), ids.cend());
    // Each such bill's place in `bills`, plus one.
    IdTable<qsizetype> place(largest);
    const QSet<qint64> priced(ids.cbegin(), ids.cend());
    for (qsizetype i = 0; i < qsizetype(bills.size()); ++i) {
        if (priced.contains(bills[i].id))
            place[bills[i].id] = i + 1;
    }
    // The bills' lines at today's purchase price as cost of goods; a line whose product is
    // gone costs nothing.
    IdTable<double> prices(ReportRowRules::id(m_database.scalar(QStringLiteral("SELECT MAX(id) FROM products"))));
    {
        Statement products(
            m_database, QStringLiteral("SELECT p.id, %1 FROM products p")
                            .arg(InventoryFigureSql::goodsCost(QStringLiteral("p.id"),
                                                               ReportSql::number(QStringLiteral("p.purchase_price")))));
        while (products.next()) {
            if (const std::optional<qint64> id = storedId(products, 0))
                prices[*id] = storedNumber(products, 1);
        }
    }
    forEachRun(m_database,
               QStringLiteral("SELECT bill_id, product_id, quantity FROM bill_items WHERE bill_id BETWEEN ? AND ?"),
               ids, [&](const Statement &row) {
                   const std::optional<qint64> id = storedId(row, 0);
                   const qsizetype at = id ? place.value(*id) : 0;
                   if (at == 0)
                       return;
                   const qint64 productId = looseId(row, 1);
                   if (productId >= 1)
                       bills[at - 1].cost +=
                           looseNumber(row, 2) * (prices.touched(productId) ? prices.value(productId) : 0.0);
               });
}

ReportBillRead::ReportBillRead(Database &database) : m_database(database)
{
    ReportSql::install(m_database);
}

ReportStoredCells::Cell ReportBillRead::cellOf(ReportStoredCells &cells, const Statement &read, int column)
{
    const Statement::Cell cell = read.cell(column);
    switch (cell.type) {
    case Statement::ColumnType::Integer:
        return cells.integer(cell.integer);
    case Statement::ColumnType::Real:
        return cells.real(cell.real);
    case Statement::ColumnType::Text:
        return cells.text(cell.utf8);
    case Statement::ColumnType::Blob:
        return cells.add(read.value(column));
    case Statement::ColumnType::Null:
        break;
    }
    return {};
}

void ReportBillRead::forEachRun(Database &database, const QString &sql, QList<qint64> ids,
                                const std::function<void(const Statement &)> &row)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (qsizetype from = 0; from < ids.size();) {
        qsizetype to = from;
        while (to + 1 < ids.size() && ids.at(to + 1) - ids.at(to) <= kRunGap)
            ++to;
        Statement read(database, sql);
        read.bind(1, ids.at(from));
        read.bind(2, ids.at(to));
        while (read.next())
            row(read);
        from = to + 1;
    }
}

ReportBillRows ReportBillRead::read(const ReportFilter &filter) const
{
    if (ReportBillFigures::kept(m_database))
        return readKept(filter);
    // The index the open-time pass builds (ReportIndexes); a file read before it
    // (a read-only copy) still gives the same rows.
    const SnapshotParts parts(m_database, [](Database &own) { ReportSql::install(own); });
    const std::vector<ReportClause> slices =
        periodBillRows(filter, m_database.indexExists(QStringLiteral("idx_service_job_cards_report_invoice")),
                       ReportRowRules::id(m_database.scalar(QStringLiteral("SELECT MAX(id) FROM bills"))));
    // Each slice's bills with their costs, at once on connections of their
    // own when the file stays the same meanwhile.
    std::vector<ReportBillRows> read(slices.size());
    std::vector<SnapshotParts::Part> reads;
    for (std::size_t i = 0; i < slices.size(); ++i)
        reads.push_back([&read, &slices, i](Database &db) { read[i] = ReportBillRead(db).readSlice(slices[i]); });
    bool atOnce = false;
    if (slices.size() > 1 && parts.available()) {
        try {
            atOnce = parts.run(reads);
        } catch (const std::exception &) {
        }
    }
    if (!atOnce)
        SnapshotParts::runOn(m_database, reads);
    ReportBillRows bills = std::move(read.front());
    for (std::size_t i = 1; i < read.size(); ++i)
        bills.append(std::move(read[i]));
    std::sort(bills.begin(), bills.end(), [](const ReportBillRow &a, const ReportBillRow &b) { return a.id > b.id; });
    return bills;
}

namespace {

// The kept figures of the period's bills, newest id first: a period's days
// by the index; every bill in id order, without a sort.
void bindKept(Statement &read, const ReportFilter &filter, const ReportClause &branch)
{
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    QVariantList args;
    if (range)
        args = {range->first.toString(Qt::ISODate), range->last.toString(Qt::ISODate)};
    int index = 0;
    for (const QVariant &arg : args + branch.args)
        read.bind(++index, arg);
}

QString keptBills(const ReportFilter &filter, const ReportClause &branch)
{
    // A period's bills by the day index, then read by id from that list:
    // SQLite walks the list downwards instead of sorting every row it read.
    const QString where = ReportFilterRules::dayRange(filter)
                              ? QStringLiteral("id IN (SELECT id FROM report_bill_figures WHERE active = 1 AND day "
                                               "BETWEEN ? AND ?)")
                              : QStringLiteral("+active = 1");
    return QStringLiteral("SELECT id, card, gst, revenue, cost, customer_id, customer_name, customer_mobile, "
                          "day, CAST(branch AS TEXT) FROM report_bill_figures WHERE %1 AND %2 ORDER BY id DESC")
        .arg(where, branch.sql);
}

// A column's value, shared with the last one this read when both hold the
// same text.
class Repeated {
public:
    QVariant of(const Statement &read, int column)
    {
        const Statement::Cell cell = read.cell(column);
        if (cell.type != Statement::ColumnType::Text)
            return read.value(column);
        if (!m_text || m_bytes != cell.utf8) {
            m_bytes = cell.utf8.toByteArray();
            m_value = read.value(column);
            m_text = true;
        }
        return m_value;
    }

private:
    bool m_text = false;
    QByteArray m_bytes;
    QVariant m_value;
};

} // namespace

std::vector<ReportBillRead::KeptFigures> ReportBillRead::readKeptFigures(
    const ReportFilter &filter,
    const std::function<qsizetype(qint64, qint64, const QVariant &, const QVariant &)> &group) const
{
    const ReportClause branch = ReportSql::branch(filter, QStringLiteral("branch"));
    const QString where = ReportFilterRules::dayRange(filter) ? QStringLiteral("active = 1 AND day BETWEEN ? AND ?")
                                                              : QStringLiteral("+active = 1");
    // The texts of the bills of no customer alone, by id: under "All" those
    // bills by their own index where the file has it (the planner would
    // rather walk a whole index that holds the column), not every bill's row.
    QHash<qint64, std::pair<QVariant, QVariant>> walkIns;
    {
        const QString walkIn = QStringLiteral("NOT (typeof(customer_id) = 'integer' AND customer_id > 0)");
        const QString own = QStringLiteral("report_bill_figures_walk_in");
        Statement read(
            m_database,
            QStringLiteral("SELECT id, customer_name, customer_mobile FROM report_bill_figures WHERE %1 AND %2 AND %3")
                .arg(where, branch.sql,
                     ReportFilterRules::dayRange(filter) || !m_database.indexExists(own)
                         ? walkIn
                         : QStringLiteral("id IN (SELECT id FROM report_bill_figures INDEXED BY %1 WHERE %2)")
                               .arg(own, walkIn)));
        bindKept(read, filter, branch);
        while (read.next())
            walkIns.insert(storedId(read, 0).value_or(0), {read.value(1), read.value(2)});
    }
    // The numbers from an index that holds them all (under one branch, with
    // the bill's branch), put in `readKept`'s order here.
    struct Kept {
        KeptFigures figures;
        qint64 customer;
        bool costless;
    };
    std::vector<Kept> rows;
    // Every bill under "All": room for the largest id at once.
    rows.reserve(ReportFilterRules::dayRange(filter)
                     ? 4096
                     : std::size_t(std::max<qint64>(1, ReportRowRules::id(m_database.scalar(QStringLiteral(
                                                           "SELECT MAX(id) FROM report_bill_figures"))))));
    {
        Statement read(
            m_database,
            QStringLiteral("SELECT id, card, revenue, cost, customer_id FROM report_bill_figures WHERE %1 AND "
                           "%2")
                .arg(where, branch.sql));
        bindKept(read, filter, branch);
        while (read.next()) {
            Kept &row = rows.emplace_back();
            row.figures.id = storedId(read, 0).value_or(0);
            row.figures.jid = storedId(read, 1).value_or(0);
            row.figures.revenue = storedNumber(read, 2);
            row.costless = read.isNull(3) && row.figures.jid <= 0;
            if (!row.costless)
                row.figures.cost = storedNumber(read, 3);
            row.customer = storedId(read, 4).value_or(0);
        }
    }
    // Newest first; the whole table is read in id order already.
    const auto newer = [](const Kept &a, const Kept &b) { return a.figures.id > b.figures.id; };
    if (std::is_sorted(rows.rbegin(), rows.rend(), newer))
        std::reverse(rows.begin(), rows.end());
    else
        std::sort(rows.begin(), rows.end(), newer);
    std::vector<KeptFigures> bills;
    bills.reserve(rows.size());
    QList<qint64> unmoved;
    const QVariant none;
    for (const Kept &row : rows) {
        KeptFigures &bill = bills.emplace_back(row.figures);
        if (row.costless)
            unmoved.append(bill.id);
        const auto texts = walkIns.constFind(bill.id);
        bill.group = texts == walkIns.cend() ? group(row.customer, bill.id, none, none)
                                             : group(row.customer, bill.id, texts->first, texts->second);
    }
    addLinesCost(bills, unmoved);
    return bills;
}

std::pair<QVariant, QVariant> ReportBillRead::keptTexts(qint64 id) const
{
    Statement read(m_database,
                   QStringLiteral("SELECT customer_name, customer_mobile FROM report_bill_figures WHERE id = ?"));
    read.bind(1, id);
    if (!read.next())
        return {};
    return {read.value(0), read.value(1)};
}

ReportBillRows ReportBillRead::readKept(const ReportFilter &filter) const
{
    const ReportClause branch = ReportSql::branch(filter, QStringLiteral("branch"));
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    Statement read(m_database, keptBills(filter, branch));
    bindKept(read, filter, branch);
    ReportBillRows bills;
    // Every bill under "All": room for the largest id at once, where growing
    // moves each row made so far again.
    bills.reserve(range ? 4096
                        : std::max<qsizetype>(1, ReportRowRules::id(m_database.scalar(
                                                     QStringLiteral("SELECT MAX(id) FROM report_bill_figures")))));
    QList<qint64> unmoved;
    // Neighbouring bills mostly share a day and branch, and a customer's
    // bills a name and mobile: those texts are made once and shared, not
    // made and freed again for each of a year's bills.
    Repeated day;
    Repeated place;
    IdTable<std::pair<Repeated, Repeated>> names(
        ReportRowRules::id(m_database.scalar(QStringLiteral("SELECT MAX(customer_id) FROM report_bill_figures"))));
    while (read.next()) {
        ReportBillRow &bill = bills.emplace_back();
        readKeptMoney(read, bill, unmoved);
        bill.customerId = storedId(read, 5).value_or(0);
        std::pair<Repeated, Repeated> &customer = names[bill.customerId];
        bill.customerName = customer.first.of(read, 6);
        bill.customerMobile = customer.second.of(read, 7);
        bill.day = day.of(read, 8).toString();
        bill.branch = place.of(read, 9);
    }
    addLinesCost(bills, unmoved);
    return bills;
}

QList<ReportBillLine> ReportBillRead::readKeptLines(const ReportFilter &filter) const
{
    // Every year's lines and texts have their room at once, bounded by the
    // span of ids (two look-ups) and by a million bills (room never written
    // costs no memory): grown by doubling, each step would copy them all into
    // fresh pages. A period's room grows as it reads.
    const qsizetype room =
        ReportFilterRules::dayRange(filter)
            ? 0
            : ReportRowRules::id(m_database.scalar(QStringLiteral("SELECT (SELECT MAX(id) FROM report_bill_figures) - "
                                                                  "(SELECT MIN(id) FROM report_bill_figures) + 1")));
    return readKeptLines(filter, std::nullopt, room);
}

std::optional<ReportBillRead::IdSpan> ReportBillRead::keptSpan(const ReportFilter &filter) const
{
    // A period's by the day index alone, whatever the branch.
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    Statement read(m_database,
                   range ? QStringLiteral("SELECT MIN(id), MAX(id) FROM report_bill_figures WHERE active = 1 AND day "
                                          "BETWEEN ? AND ?")
                         : QStringLiteral("SELECT (SELECT MIN(id) FROM report_bill_figures), (SELECT MAX(id) FROM "
                                          "report_bill_figures)"));
    if (range) {
        read.bind(1, range->first.toString(Qt::ISODate));
        read.bind(2, range->last.toString(Qt::ISODate));
    }
    if (!read.next())
        return std::nullopt;
    const std::optional<qint64> low = storedId(read, 0);
    const std::optional<qint64> high = storedId(read, 1);
    if (!low || !high)
        return std::nullopt;
    return IdSpan{*low, *high};
}

QList<ReportBillLine> ReportBillRead::readKeptLines(const ReportFilter &filter, std::optional<IdSpan> ids,
                                                    qsizetype room) const
{
    const ReportClause branch = ReportSql::branch(filter, QStringLiteral("f.branch"));
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    // As readKept: a period's days by the index, every bill in id order; a
    // span's ids bound either, never chosen over the day index.
    QString where = range ? QStringLiteral("f.active = 1 AND f.day BETWEEN ? AND ?") : QStringLiteral("+f.active = 1");
    QVariantList args;
    if (range)
        args = {range->first.toString(Qt::ISODate), range->last.toString(Qt::ISODate)};
    if (ids) {
        where += range ? QStringLiteral(" AND +f.id BETWEEN ? AND ?") : QStringLiteral(" AND f.id BETWEEN ? AND ?");
        args += {ids->low, ids->high};
    }
    Statement read(m_database,
                   QStringLiteral("SELECT f.id, f.card, f.gst, f.revenue, f.cost, f.customer_name, f.customer_mobile, "
                                  "f.bill_date, f.bill_number, f.stored_customer, f.grand_total, f.advance_paid, "
                                  "f.received_amount, f.receipted FROM report_bill_figures f WHERE %1 AND %2 "
                                  "ORDER BY f.id DESC")
                       .arg(where, branch.sql));
    int index = 0;
    for (const QVariant &arg : args + branch.args)
        read.bind(++index, arg);
    const qsizetype bound = range ? 4096 : std::clamp<qsizetype>(room, 1 << 16, 1 << 20);
    QList<ReportBillLine> lines;
    lines.reserve(bound);
    QList<qint64> unmoved;
    // Each service invoice's card id and line, for the cards read after.
    std::vector<std::pair<qint64, qsizetype>> invoices;
    const auto cells = std::make_shared<ReportStoredCells>();
    if (!range)
        cells->reserve(bound * kTextBytesPerBill);
    while (read.next()) {
        // Made in its place: a line is too large to build and then move.
        ReportBillLine &line = lines.emplace_back();
        line.cells = cells;
        readKeptMoney(read, line, unmoved);
        line.customerName = cellOf(*cells, read, 5);
        line.customerMobile = cellOf(*cells, read, 6);
        line.billDate = cellOf(*cells, read, 7);
        line.billNumber = cellOf(*cells, read, 8);
        line.customerId = cellOf(*cells, read, 9);
        line.grandTotal = cellOf(*cells, read, 10);
        line.advancePaid = cellOf(*cells, read, 11);
        line.receivedAmount = cellOf(*cells, read, 12);
        line.receipted = storedNumber(read, 13);
        if (line.jid > 0)
            invoices.emplace_back(line.jid, lines.size() - 1);
    }
    // The invoices' cards in id order over runs of neighbouring ids: a card
    // looked up by its key for each invoice inside the bills' read costs a
    // seek into the cards apiece, most of that read's time for a long period.
    std::sort(invoices.begin(), invoices.end());
    QList<qint64> cardIds;
    cardIds.reserve(qsizetype(invoices.size()));
    for (const auto &invoice : invoices)
        cardIds.append(invoice.first);
    auto invoice = invoices.cbegin();
    forEachRun(m_database,
               QStringLiteral("SELECT id, job_card_number, service_category, job_status FROM service_job_cards "
                              "WHERE id BETWEEN ? AND ? ORDER BY id"),
               cardIds, [&](const Statement &card) {
                   const std::optional<qint64> id = storedId(card, 0);
                   if (!id)
                       return;
                   while (invoice != invoices.cend() && invoice->first < *id)
                       ++invoice;
                   // A card invoiced twice gives each invoice its cells.
                   for (auto at = invoice; at != invoices.cend() && at->first == *id; ++at) {
                       ReportBillLine &line = lines[at->second];
                       line.cardCells =
                           cells->keep({cellOf(*cells, card, 1), cellOf(*cells, card, 2), cellOf(*cells, card, 3)});
                   }
               });
    addLinesCost(lines, unmoved);
    return lines;
}

ReportBillRows ReportBillRead::readSlice(const ReportClause &rows) const
{
    Statement read(m_database, rows.sql);
    int index = 0;
    for (const QVariant &arg : rows.args)
        read.bind(++index, arg);
    ReportBillRows bills;
    bills.reserve(1024);
    // A table holds few distinct irregular dates but may hold many rows of
    // each, and the lenient reader is slow.
    QHash<QString, QString> days;
    while (read.next()) {
        ReportBillRow bill;
        bill.id = storedId(read, 0).value_or(0);
        const qint64 card = looseId(read, 1);
        bill.jid = card > 0 ? card : storedId(read, 2).value_or(0);
        bill.gst = looseNumber(read, 3);
        const double grand = looseNumber(read, 4);
        // Revenue without GST; the subtotal where GST exceeds the total.
        bill.revenue = grand - bill.gst >= 0 ? grand - bill.gst : looseNumber(read, 5);
        bill.customerId = looseId(read, 6);
        bill.customerName = read.value(7);
        bill.customerMobile = read.value(8);
        bill.branch = read.value(10);
        const std::optional<qint64> irregular = storedId(read, 11);
        if (irregular == 1) {
            bill.day = read.text(9);
        } else {
            const QByteArrayView stored = read.utf8(9);
            if (ReportSql::plainDate(stored)) {
                bill.day = QString::fromLatin1(stored.first(10));
            } else if (irregular) {
                // Read by the second part.
                continue;
            } else if (!read.isNull(9)) {
                const QString text = read.text(9);
                auto found = days.constFind(text);
                if (found == days.cend()) {
                    const std::optional<QDate> day = ReportRowRules::day(text);
                    found = days.insert(text, day ? day->toString(Qt::ISODate) : QString());
                }
                bill.day = *found;
            }
        }
        bills.append(std::move(bill));
    }
    addPartsCost(bills);
    addSalesCost(bills);
    return bills;
}

void ReportBillRead::addPartsCost(ReportBillRows &bills) const
{
    QList<qint64> cards;
    for (const ReportBillRow &bill : bills) {
        if (bill.jid > 0)
            cards.append(bill.jid);
    }
    QHash<qint64, double> cost;
    forEachRun(m_database,
               QStringLiteral("SELECT job_card_id, TOTAL(%1 * %2) FROM service_job_card_parts "
                              "WHERE job_card_id BETWEEN ? AND ? GROUP BY job_card_id")
                   .arg(ReportSql::number(QStringLiteral("quantity")), ReportSql::number(QStringLiteral("cost_price"))),
               cards, [&cost](const Statement &row) {
                   if (const std::optional<qint64> card = storedId(row, 0))
                       cost.insert(*card, storedNumber(row, 1));
               });
    for (ReportBillRow &bill : bills) {
        if (bill.jid > 0)
            bill.cost = cost.value(bill.jid);
    }
}

void ReportBillRead::addSalesCost(ReportBillRows &bills) const
{
    qint64 largest = 0;
    QList<qint64> sales;
    for (const ReportBillRow &bill : bills) {
        if (bill.jid <= 0) {
            sales.append(bill.id);
            largest = std::max(largest, bill.id);
        }
    }
    if (sales.isEmpty())
        return;
    // Each sales bill's place in `bills`, plus one.
    IdTable<qsizetype> place(largest);
    for (qsizetype i = 0; i < bills.size(); ++i) {
        if (bills.at(i).jid <= 0)
            place[bills.at(i).id] = i + 1;
    }
    const auto billAt = [&](qint64 id) -> ReportBillRow * {
        const qsizetype at = place.value(id);
        return at > 0 ? &bills[at - 1] : nullptr;
    };

    // Stock that left for a sales bill, at the cost of goods it left at.
    QList<qint64> withoutMovements;
    QSet<qint64> moved;
    forEachRun(
        m_database,
        QStringLiteral("SELECT s.reference_id, TOTAL(-%1 * %2) FROM stock_history s WHERE s.reference_id BETWEEN ? "
                       "AND ? AND UPPER(CAST(s.entry_type AS TEXT)) = 'SALE' AND "
                       "UPPER(COALESCE(CAST(s.reference_type AS TEXT), '')) IN ('SALES_BILL', 'BILL', "
                       "'OFFLINE_SALE') GROUP BY s.reference_id")
            .arg(ReportSql::number(QStringLiteral("s.quantity_change")),
                 InventoryFigureSql::goodsCost(QStringLiteral("s.product_id"),
                                               ReportSql::number(QStringLiteral("s.unit_cost")),
                                               QStringLiteral("s.id"))),
        sales, [&](const Statement &row) {
            const std::optional<qint64> id = storedId(row, 0);
            if (ReportBillRow *bill = id ? billAt(*id) : nullptr) {
                bill->cost = std::max(0.0, storedNumber(row, 1));
                moved.insert(*id);
            }
        });
    for (const qint64 id : sales) {
        if (!moved.contains(id))
            withoutMovements.append(id);
    }
    addLinesCost(bills, withoutMovements);
}

} // namespace erp
