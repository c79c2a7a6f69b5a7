#include "database/reports/report_party_store.h"

#include "database/reports/report_id_table.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store.h"
#include "database/returns/return_store.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/recent_texts.h"
#include "database/sqlite/statement.h"
#include "models/customers/customer_due_rules.h"
#include "models/reports/report_row_rules.h"
#include "models/returns/return_report_summary.h"
#include "utils/all_branches.h"
#include "utils/money.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <vector>

namespace erp {

namespace {

const QString kReturns = QStringLiteral("document_returns");

// The branch and period tests of stored values read by column, each
// distinct text judged once (a table holds many rows but few dates and
// branches; the lenient date reader is slow).
class RowTests {
public:
    explicit RowTests(const ReportFilter &filter) : m_filter(filter), m_range(ReportFilterRules::dayRange(filter)) {}

    bool branch(const Statement &row, int column)
    {
        if (row.isNull(column)) {
            if (!m_nullBranch)
                m_nullBranch = ReportFilterRules::branchMatches(m_filter, QVariant());
            return *m_nullBranch;
        }
        return m_branches.at(row.utf8(column),
                             [&] { return ReportFilterRules::branchMatches(m_filter, row.value(column)); });
    }
    std::optional<QDate> day(const Statement &row, int column)
    {
        if (row.isNull(column))
            return std::nullopt;
        return m_days.at(row.utf8(column), [&] { return ReportRowRules::day(row.value(column)); });
    }
    bool inPeriod(const std::optional<QDate> &day) const { return !m_range || (day && m_range->contains(*day)); }
    bool inPeriod(const Statement &row, int column) { return !m_range || inPeriod(day(row, column)); }

private:
    const ReportFilter &m_filter;
    std::optional<ReportDayRange> m_range;
    std::optional<bool> m_nullBranch;
    RecentTexts<bool> m_branches;
    RecentTexts<std::optional<QDate>> m_days;
};

// Builds one statement from fragments and the values each binds, in order.
class Sql {
public:
    Sql &operator<<(const QString &text)
    {
        m_sql += text;
        return *this;
    }
    Sql &operator<<(const ReportClause &clause)
    {
        m_sql += QLatin1Char('(') + clause.sql + QLatin1Char(')');
        m_args += clause.args;
        return *this;
    }
    const QString &sql() const { return m_sql; }
    const QVariantList &args() const { return m_args; }

private:
    QString m_sql;
    QVariantList m_args;
};

QString text(const Row &row, const char *column)
{
    return Lenient::toText(row.value(QLatin1String(column)));
}

double n(const Row &row, const char *column)
{
    return ReportRowRules::n(row.value(QLatin1String(column)));
}

// The parties of a query answering `period_amount`, `period_money` and
// `owed` (the balance before the opening) beside the party's own columns.
QList<PartyFigures> readFigures(const Database &database, const Sql &sql,
                                const std::function<double(const Row &)> &opening)
{
    QList<PartyFigures> result;
    for (const Row &row : database.rawQuery(sql.sql(), sql.args())) {
        PartyFigures figures;
        figures.id = ReportRowRules::id(row.value(QStringLiteral("party")));
        figures.name = text(row, "name");
        figures.mobile = text(row, "mobile");
        figures.periodAmount = n(row, "period_amount");
        figures.periodMoney = n(row, "period_money");
        figures.balance = opening(row) + n(row, "owed");
        result.append(figures);
    }
    return result;
}

} // namespace

ReportPartyStore::ReportPartyStore(Database &database) : m_database(database)
{
    ReportSql::install(m_database);
}

QString ReportPartyStore::returnLines(const QString &kind) const
{
    if (!m_database.tableExists(kReturns))
        return QStringLiteral("SELECT 0 AS party, 0 AS source, NULL AS branch, NULL AS return_date, 0 AS paise "
                              "WHERE 0");
    // Only the code's own kind names reach the text.
    return QStringLiteral("SELECT %1 AS party, r.source_id AS source, r.branch, r.return_date, l.total_paise AS paise "
                          "FROM document_return_lines l JOIN document_returns r ON r.id = l.return_id "
                          "WHERE r.state = 'posted' AND r.kind = '%2'")
        .arg(ReportSql::id(QStringLiteral("r.party_id")), kind);
}

QString ReportPartyStore::refunds(const QString &kind, const QString &billColumns) const
{
    if (!m_database.tableExists(kReturns))
        return {};
    return QStringLiteral(" UNION ALL SELECT %1, %2, -refund_paise / 100.0, return_date, branch FROM "
                          "document_returns WHERE state = 'posted' AND kind = '%3' AND refund_paise > 0")
        .arg(ReportSql::id(QStringLiteral("party_id")), billColumns, kind);
}

QList<PartyFigures> ReportPartyStore::customerFigures(const ReportFilter &filter) const
{
    return customerParties(filter, false);
}

QList<PartyFigures> ReportPartyStore::customerParties(const ReportFilter &filter, bool withoutRecord) const
{
    // The sums by bill and by customer are kept here, in one pass over each
    // table read by column (grouping half a million rows in SQL sorts them
    // several times).
    const auto clause = [](const ReportClause &c) { return QStringLiteral("(%1)").arg(c.sql); };
    struct Sums {
        double periodSales = 0.0;
        double periodReturned = 0.0;
        double periodA = 0.0;
        double periodB = 0.0;
        double ownGrand = 0.0;
        double returned = 0.0;
        double received = 0.0;
    };
    const auto largest = [this](const char *table) {
        return ReportRowRules::id(
            m_database.scalar(QStringLiteral("SELECT MAX(id) FROM %1").arg(QLatin1String(table))));
    };
    const qint64 largestBill = largest("bills");
    IdTable<Sums> sums(largest("customers"));

    // One read of the file's state: bills' owners, receipts, then bills.
    m_database.transaction(
        [&](Transaction &txn) {
            // Each bill's own customer, so that its customer's receipts of the
            // branch are summed per bill as they are read.
            const QString customerId = ReportSql::id(QStringLiteral("customer_id"));
            IdTable<qint64> owner(largestBill);
            Statement owners(txn, QStringLiteral("SELECT id, %1 FROM bills").arg(customerId));
            while (owners.next())
                owner[owners.integer(0).value_or(0)] = owners.integer(1).value_or(0);

            // Receipts and return refunds.
            RowTests tests(filter);
            Statement payments(txn, QStringLiteral("SELECT %1, bill_id IS NULL, %2, %3, payment_date, branch FROM "
                                                   "customer_payments%4")
                                        .arg(customerId, ReportSql::id(QStringLiteral("bill_id")),
                                             ReportSql::number(QStringLiteral("amount")),
                                             refunds(QStringLiteral("sale"), QStringLiteral("1, 0"))));
            IdTable<double> linked(largestBill);
            IdTable<double> own(largestBill);
            struct Pending {
                qint64 customer;
                qint64 bill;
                double amount;
            };
            std::vector<Pending> pending;
            while (payments.next()) {
                const qint64 customer = payments.integer(0).value_or(0);
                const bool unbilled = payments.integer(1).value_or(0) != 0;
                const qint64 bill = payments.integer(2).value_or(0);
                const double amount = ColumnReader::number(payments, 3);
                const bool inBranch = tests.branch(payments, 5);
                if (bill >= 1) {
                    linked[bill] += amount;
                    if (inBranch && customer == owner.value(bill))
                        own[bill] += amount;
                }
                if (customer < 1 || !inBranch)
                    continue;
                if (unbilled)
                    sums[customer].received += amount;
                // In the period when it names no bill, an internal bill's
                // negative id or an active bill.
                if (tests.inPeriod(payments, 4)) {
                    if (bill < 1)
                        sums[customer].periodA += amount;
                    else
                        pending.push_back({customer, bill, amount});
                }
            }

            // Bills: money a bill shows as received beyond its receipts counts
            // as received, in the balance beyond the customer's own receipts of
            // the branch, in the period beyond every receipt naming it, on its
            // payment date (else its bill date).
            Statement bills(txn, QStringLiteral("SELECT id, %1, %2, MAX(%3, %4), %5, branch, bill_date, payment_date "
                                                "FROM bills")
                                     .arg(customerId, ReportSql::number(QStringLiteral("grand_total")),
                                          ReportSql::number(QStringLiteral("advance_paid")),
                                          ReportSql::number(QStringLiteral("received_amount")),
                                          ReportSql::active(QStringLiteral("bill_status"))));
            IdTable<char> active(largestBill);
            while (bills.next()) {
                if (bills.integer(4).value_or(0) == 0)
                    continue;
                const qint64 id = bills.integer(0).value_or(0);
                active[id] = 1;
                const qint64 customer = bills.integer(1).value_or(0);
                if (customer < 1 || !tests.branch(bills, 5))
                    continue;
                Sums &sum = sums[customer];
                const double grand = ColumnReader::number(bills, 2);
                const double received = ColumnReader::number(bills, 3);
                sum.ownGrand += grand;
                const std::optional<QDate> billDay = tests.day(bills, 6);
                if (tests.inPeriod(billDay))
                    sum.periodSales += grand;
                const double ownReceipts = own.value(id);
                sum.received += ownReceipts + (received > ownReceipts ? received - ownReceipts : 0.0);
                const double beyond = received - linked.value(id);
                if (beyond > 0.01) {
                    const std::optional<QDate> paidDay = tests.day(bills, 7);
                    if (tests.inPeriod(paidDay ? paidDay : billDay))
                        sum.periodB += beyond;
                }
            }
            for (const Pending &payment : pending) {
                if (active.value(payment.bill) != 0)
                    sums[payment.customer].periodA += payment.amount;
            }
        },
        Database::TransactionMode::Deferred);

    // Sale return lines of the branch: all of them lower the balance.
    const ReportClause returnBranch = ReportSql::branch(filter, QStringLiteral("branch"));
    const ReportClause returnDate = ReportSql::date(filter, QStringLiteral("return_date"));
    for (const Row &row : m_database.rawQuery(
             QStringLiteral("SELECT party, TOTAL(paise) / 100.0 AS returned, TOTAL(CASE WHEN %1 THEN paise ELSE 0 END) "
                            "/ 100.0 AS period_returned FROM (%2) WHERE %3 AND party >= 1 GROUP BY party")
                 .arg(clause(returnDate), returnLines(QStringLiteral("sale")), clause(returnBranch)),
             returnDate.args + returnBranch.args)) {
        Sums &sum = sums[ReportRowRules::id(row.value(QStringLiteral("party")))];
        sum.returned += n(row, "returned");
        sum.periodReturned += n(row, "period_returned");
    }

    // Customers by name; ids without a record still have a balance, which
    // the profit tab shows.
    const bool allBranches = AllBranches::is(filter.branch);
    QList<PartyFigures> result;
    const auto add = [&result, &sums](qint64 id, const QString &name, const QString &mobile, double opening) {
        const Sums sum = sums.take(id);
        PartyFigures figures;
        figures.id = id;
        figures.name = name;
        figures.mobile = mobile;
        figures.periodAmount = sum.periodSales - sum.periodReturned;
        figures.periodMoney = sum.periodA + sum.periodB;
        figures.balance = opening + sum.ownGrand - sum.returned - sum.received;
        result.append(figures);
    };
    Statement customers(m_database, QStringLiteral("SELECT %1 FROM customers WHERE id >= 1 ORDER BY LOWER(name), id")
                                        .arg(ColumnReader::columnsOrNull(
                                            m_database, QStringLiteral("customers"),
                                            {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("mobile"),
                                             QStringLiteral("opening_balance"), QStringLiteral("opening_balance_type"),
                                             QStringLiteral("balance_type")})));
    while (customers.next()) {
        double opening = 0.0;
        if (allBranches) {
            const Row record = {{QStringLiteral("opening_balance"), ColumnReader::value(customers, 3)},
                                {QStringLiteral("opening_balance_type"), ColumnReader::value(customers, 4)},
                                {QStringLiteral("balance_type"), ColumnReader::value(customers, 5)}};
            opening = PartyReportRules::customerOpening(record, true);
        }
        add(ReportRowRules::id(ColumnReader::value(customers, 0)), Lenient::toText(ColumnReader::value(customers, 1)),
            Lenient::toText(ColumnReader::value(customers, 2)), opening);
    }
    if (withoutRecord) {
        for (const qint64 id : sums.ids()) {
            if (id >= 1)
                add(id, {}, {}, 0.0);
        }
    }
    return result;
}

CustomerReport ReportPartyStore::customers(const ReportFilter &filter) const
{
    CustomerReport report;
    for (const PartyFigures &figures : customerFigures(filter))
        report.add(figures);
    report.finish();
    return report;
}

QList<PartyFigures> ReportPartyStore::supplierFigures(const ReportFilter &filter) const
{
    const auto branch = [&filter](const char *column) { return ReportSql::branch(filter, QLatin1String(column)); };
    const auto date = [&filter](const char *column) { return ReportSql::date(filter, QLatin1String(column)); };

    Sql sql;
    sql << QStringLiteral("WITH sp AS MATERIALIZED (SELECT %1 AS sid, %2 AS pid, %3 AS amount, payment_date, branch "
                          "FROM supplier_payments%4), ")
               .arg(ReportSql::id(QStringLiteral("supplier_id")), ReportSql::id(QStringLiteral("purchase_bill_id")),
                    ReportSql::number(QStringLiteral("amount")),
                    refunds(QStringLiteral("purchase"), QStringLiteral("0")));
    // Per purchase of the branch: every payment naming it and its returns,
    // which lower what is owed on it.
    sql << QStringLiteral("pp AS (SELECT MAX(sid) AS sid, TOTAL(grand) AS grand, TOTAL(paid) AS paid, "
                          "MAX(in_period) AS in_period, TOTAL(linked) AS linked, TOTAL(returned) AS returned FROM ("
                          "SELECT p.id AS pid, %1 AS sid, 1 AS is_bill, %2 AS grand, %3 AS paid, ")
               .arg(ReportSql::id(QStringLiteral("p.supplier_id")), ReportSql::number(QStringLiteral("p.grand_total")),
                    ReportSql::number(QStringLiteral("p.paid_amount")))
        << date("p.purchase_date")
        << QStringLiteral(" AS in_period, 0.0 AS linked, 0 AS returned FROM purchase_bills p WHERE %1 AND ")
               .arg(ReportSql::active(QStringLiteral("p.bill_status")))
        << branch("p.branch")
        << QStringLiteral(" UNION ALL SELECT pid, NULL, 0, 0.0, 0.0, 0, amount, 0 FROM sp WHERE pid >= 1 "
                          "UNION ALL SELECT source, NULL, 0, 0.0, 0.0, 0, 0.0, paise FROM (%1)) "
                          "GROUP BY pid HAVING MAX(is_bill) = 1), ")
               .arg(returnLines(QStringLiteral("purchase")));
    // Per supplier: paid amounts beyond the linked payments count as paid;
    // every payment of the branch lowers the due whichever bill it names,
    // those that count (no bill or an active one) fall in the period by date.
    sql << QStringLiteral("k AS (SELECT sid, TOTAL(period_purchase) - TOTAL(period_returned) AS period_amount, "
                          "TOTAL(period_a) + TOTAL(period_b) AS period_money, TOTAL(own_net) - TOTAL(paid) - "
                          "TOTAL(own_excess) AS owed FROM (SELECT sid, CASE WHEN in_period THEN grand ELSE 0.0 END "
                          "AS period_purchase, grand - returned / 100.0 AS own_net, CASE WHEN paid - linked > 0 "
                          "THEN paid - linked ELSE 0.0 END AS own_excess, CASE WHEN in_period AND paid - linked > 0.01 "
                          "THEN paid - linked ELSE 0.0 END AS period_b, 0.0 AS period_a, 0.0 AS paid, "
                          "0.0 AS period_returned FROM pp UNION ALL SELECT sid, 0.0, 0.0, 0.0, 0.0, CASE WHEN ")
        << branch("sp.branch") << QStringLiteral(" AND ") << date("sp.payment_date")
        << QStringLiteral(" AND (sp.pid < 1 OR EXISTS (SELECT 1 FROM purchase_bills x WHERE x.id = sp.pid AND %1)) "
                          "THEN amount ELSE 0.0 END, CASE WHEN ")
               .arg(ReportSql::active(QStringLiteral("x.bill_status")))
        << branch("sp.branch")
        << QStringLiteral(" THEN amount ELSE 0.0 END, 0.0 FROM sp WHERE sid >= 1 "
                          "UNION ALL SELECT party, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, paise / 100.0 FROM (%1) WHERE ")
               .arg(returnLines(QStringLiteral("purchase")))
        << branch("branch") << QStringLiteral(" AND ") << date("return_date")
        << QStringLiteral(" UNION ALL SELECT id, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 FROM suppliers WHERE id >= 1) "
                          "GROUP BY sid) SELECT s.*, k.sid AS party, k.period_amount, k.period_money, k.owed FROM k "
                          "JOIN suppliers s ON s.id = k.sid ORDER BY LOWER(s.name), s.id");
    const bool allBranches = AllBranches::is(filter.branch);
    return readFigures(m_database, sql, [allBranches](const Row &row) {
        return allBranches ? ReportRowRules::n(row.value(QStringLiteral("opening_balance"))) : 0.0;
    });
}

SupplierReport ReportPartyStore::suppliers(const ReportFilter &filter) const
{
    SupplierReport report;
    for (const PartyFigures &figures : supplierFigures(filter))
        report.add(figures);
    report.finish();
    return report;
}

CustomerProfitReport ReportPartyStore::customerProfit(const ReportFilter &filter, const ReportBillRows *bills) const
{
    QList<CustomerProfitGroup> groups;
    QHash<QString, qsizetype> byKey;

    // The period's bills by group, the group's first appearance (newest
    // bill) naming it.
    ReportBillRows ownBills;
    if (!bills) {
        ownBills = ReportStore(m_database).readPeriodBills(filter);
        bills = &ownBills;
    }
    // Customer records by id, read once: a year's bills form tens of
    // thousands of groups.
    struct Record {
        bool found = false;
        QString name;
        QString mobile;
    };
    IdTable<Record> records(ReportRowRules::id(m_database.scalar(QStringLiteral("SELECT MAX(id) FROM customers"))));
    {
        Statement read(m_database, QStringLiteral("SELECT id, name, mobile FROM customers"));
        while (read.next()) {
            const std::optional<qint64> id = read.integer(0);
            records[id ? *id : ReportRowRules::id(read.value(0))] = {true, Lenient::toText(read.value(1)),
                                                                     Lenient::toText(read.value(2))};
        }
    }
    for (const ReportBillRow &bill : *bills) {
        const qint64 customerId = bill.customerId;
        const QVariant &customerName = bill.customerName;
        const QVariant &customerMobile = bill.customerMobile;
        const QString key = customerId > 0 ? QStringLiteral("ID:") + QString::number(customerId)
                                           : QStringLiteral("WALKIN:") + ReportRowRules::folded(customerName) +
                                                 QLatin1Char('|') + ReportRowRules::folded(customerMobile);
        auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            CustomerProfitGroup group;
            group.customerId = customerId;
            const Record customer = customerId > 0 ? records.value(customerId) : Record();
            const QString billName = Lenient::toText(customerName);
            group.name =
                customer.found ? customer.name : (billName.isEmpty() ? CustomerProfitReport::kWalkInName : billName);
            group.mobile = customer.found ? customer.mobile : Lenient::toText(customerMobile);
            found = byKey.insert(key, groups.size());
            groups.append(group);
        }
        CustomerProfitGroup &group = groups[*found];
        const double revenue = bill.revenue;
        const double cost = bill.cost;
        if (bill.jid > 0)
            group.serviceRevenue += revenue;
        else
            group.salesRevenue += revenue;
        group.cost += cost;
        group.grossProfit += revenue - cost;
        ++group.invoiceCount;
    }

    // Each sale return line lowers its customer's sales revenue and cost.
    CustomerProfitReport report;
    for (const Row &line : ReportStore(m_database).periodReturnLines(filter)) {
        if (line.value(QStringLiteral("kind")).toString() != QLatin1String("sale") ||
            !ReportFilterRules::branchMatches(filter, line.value(QStringLiteral("branch"))) ||
            !ReportFilterRules::dateMatches(filter, line.value(QStringLiteral("return_date"))))
            continue;
        const qint64 party = ReportRowRules::id(line.value(QStringLiteral("party_id")));
        // By id, also a line without a party (id 0).
        const QString key = QStringLiteral("ID:") + QString::number(party);
        auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            CustomerProfitGroup group;
            group.customerId = party;
            const Row customer =
                m_database.rawQuery(QStringLiteral("SELECT name, mobile FROM customers WHERE id = ?"), {party})
                    .value(0);
            group.name =
                customer.isEmpty() ? QStringLiteral("Customer ") + QString::number(party) : text(customer, "name");
            group.mobile = text(customer, "mobile");
            found = byKey.insert(key, groups.size());
            groups.append(group);
        }
        const ReturnReportSummary one =
            ReturnReportSummary::calculate({line}, filter.branch, [](const QVariant &) { return true; });
        report.returnLinesWithoutCost += one.saleLinesWithoutCost;
        const double revenue = Money::fromPaise(one.saleTotalPaise - one.saleTaxPaise);
        const double cost = Money::fromPaise(one.saleCostPaise);
        CustomerProfitGroup &group = groups[*found];
        group.salesRevenue -= revenue;
        group.cost -= cost;
        group.grossProfit += cost - revenue;
    }

    QHash<qint64, double> balances;
    for (const PartyFigures &figures : customerParties(filter, true))
        balances.insert(figures.id, figures.balance);
    const QList<double> walkIn = walkInBalances(filter, groups);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const CustomerProfitGroup &group = groups.at(i);
        report.add(group, group.customerId >= 1 ? balances.value(group.customerId) : walkIn.at(i));
    }
    report.finish();
    return report;
}

QList<double> ReportPartyStore::walkInBalances(const ReportFilter &filter,
                                               const QList<CustomerProfitGroup> &groups) const
{
    QList<double> result(groups.size(), 0.0);
    QSet<QString> mobiles;
    QSet<QString> names;
    for (const CustomerProfitGroup &group : groups) {
        if (group.customerId >= 1)
            continue;
        mobiles.insert(ReportRowRules::folded(group.mobile));
        names.insert(ReportRowRules::folded(group.name));
    }
    if (names.isEmpty())
        return result;

    // Only bills that may match a group are read whole: by mobile or by name.
    const ReportClause branch = ReportSql::branch(filter, QStringLiteral("branch"));
    Statement walkIns(m_database,
                      QStringLiteral("SELECT id, customer_mobile, customer_name, %1 FROM bills WHERE %2 < 1 "
                                     "AND %3")
                          .arg(ReportSql::active(QStringLiteral("bill_status")),
                               ReportSql::id(QStringLiteral("customer_id")), branch.sql));
    int index = 0;
    for (const QVariant &arg : branch.args)
        walkIns.bind(++index, arg);
    QVariantList ids;
    while (walkIns.next()) {
        if (walkIns.integer(3).value_or(0) != 0 && (mobiles.contains(ReportRowRules::folded(walkIns.text(1))) ||
                                                    names.contains(ReportRowRules::folded(walkIns.text(2)))))
            ids << walkIns.value(0);
    }
    Rows candidates;
    constexpr qsizetype kChunk = 500;
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        const QVariantList chunk = ids.mid(from, kChunk);
        candidates += m_database.rawQuery(
            QStringLiteral("SELECT b.*, %1 AS folded_mobile, %2 AS folded_name, COALESCE((SELECT TOTAL(%3) FROM "
                           "customer_payments p WHERE p.bill_id = b.id), 0.0) AS receipted FROM bills b "
                           "WHERE b.id IN (%4)")
                .arg(ReportSql::folded(QStringLiteral("b.customer_mobile")),
                     ReportSql::folded(QStringLiteral("b.customer_name")),
                     ReportSql::number(QStringLiteral("p.amount")),
                     QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','))),
            chunk);
    }
    // A bill belongs to a buyer by mobile when both have one, else by a
    // name that is not empty.
    QHash<QString, double> byMobile;
    QHash<QString, double> byNameWithoutMobile;
    QHash<QString, double> byName;
    for (const Row &bill : ReturnStore(m_database).projectBills(ReturnKind::sale, candidates)) {
        const double due = CustomerDueRules::dueAmount(bill, n(bill, "receipted"));
        const QString billMobile = text(bill, "folded_mobile");
        const QString billName = text(bill, "folded_name");
        if (billMobile.isEmpty())
            byNameWithoutMobile[billName] += due;
        else
            byMobile[billMobile] += due;
        byName[billName] += due;
    }
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const CustomerProfitGroup &group = groups.at(i);
        if (group.customerId >= 1)
            continue;
        const QString groupMobile = ReportRowRules::folded(group.mobile);
        const QString groupName = ReportRowRules::folded(group.name);
        if (!groupMobile.isEmpty())
            result[i] =
                byMobile.value(groupMobile) + (groupName.isEmpty() ? 0.0 : byNameWithoutMobile.value(groupName));
        else if (!groupName.isEmpty())
            result[i] = byName.value(groupName);
    }
    return result;
}

} // namespace erp
