#include "database/reports/report_party_store.h"

#include "database/reports/report_sql.h"
#include "database/reports/report_store.h"
#include "database/returns/return_store.h"
#include "models/customers/customer_due_rules.h"
#include "models/reports/report_row_rules.h"
#include "models/returns/return_report_summary.h"
#include "utils/all_branches.h"
#include "utils/money.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace erp {

namespace {

const QString kReturns = QStringLiteral("document_returns");

// A calendar day ("yyyy-MM-dd" or NULL) within the period; every row,
// also one without a day, under "All".
ReportClause dayInPeriod(const ReportFilter &filter, const QString &day)
{
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    if (!range)
        return {QStringLiteral("1"), {}};
    return {QStringLiteral("(%1) BETWEEN ? AND ?").arg(day),
            {range->first.toString(Qt::ISODate), range->last.toString(Qt::ISODate)}};
}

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
    const auto branch = [&filter](const char *column) { return ReportSql::branch(filter, QLatin1String(column)); };
    const auto date = [&filter](const char *column) { return ReportSql::date(filter, QLatin1String(column)); };
    const QString amount = ReportSql::number(QStringLiteral("amount"));

    Sql sql;
    // Receipts and return refunds: `unbilled` when they name no bill.
    sql << QStringLiteral("WITH cp AS MATERIALIZED (SELECT %1 AS cid, bill_id IS NULL AS unbilled, %2 AS bid, "
                          "%3 AS amount, payment_date, branch FROM customer_payments%4), ")
               .arg(ReportSql::id(QStringLiteral("customer_id")), ReportSql::id(QStringLiteral("bill_id")), amount,
                    refunds(QStringLiteral("sale"), QStringLiteral("1, 0")));
    // Per customer: the period's receipts that count (no bill, an internal
    // bill's negative id, or an active bill), and the branch's unbilled ones.
    sql << QStringLiteral("pc AS (SELECT cid, TOTAL(CASE WHEN ") << branch("cp.branch") << QStringLiteral(" AND ")
        << date("cp.payment_date")
        << QStringLiteral(" AND (cp.bid < 1 OR EXISTS (SELECT 1 FROM bills x WHERE x.id = cp.bid AND %1)) "
                          "THEN amount ELSE 0.0 END) AS period_a, TOTAL(CASE WHEN unbilled AND ")
               .arg(ReportSql::active(QStringLiteral("x.bill_status")))
        << branch("cp.branch")
        << QStringLiteral(" THEN amount ELSE 0.0 END) AS unbilled_paid FROM cp WHERE cid >= 1 GROUP BY cid), ");
    // Per bill and paying customer: everything naming it, and what of it
    // passes the branch.
    sql << QStringLiteral("pb AS MATERIALIZED (SELECT bid, cid, TOTAL(amount) AS linked, TOTAL(CASE WHEN ")
        << branch("cp.branch")
        << QStringLiteral(" THEN amount ELSE 0.0 END) AS own FROM cp WHERE bid >= 1 GROUP BY bid, cid), "
                          "pa AS (SELECT bid, TOTAL(linked) AS linked FROM pb GROUP BY bid), ");
    // The branch's active bills of customers.
    sql << QStringLiteral("ob AS MATERIALIZED (SELECT b.id, %1 AS cid, %2 AS grand, MAX(%3, %4) AS received, "
                          "b.payment_date, b.bill_date, ")
               .arg(ReportSql::id(QStringLiteral("b.customer_id")), ReportSql::number(QStringLiteral("b.grand_total")),
                    ReportSql::number(QStringLiteral("b.advance_paid")),
                    ReportSql::number(QStringLiteral("b.received_amount")))
        << date("b.bill_date")
        << QStringLiteral(" AS in_period FROM bills b WHERE %1 AND ")
               .arg(ReportSql::active(QStringLiteral("b.bill_status")))
        << branch("b.branch") << QStringLiteral(" AND %1 >= 1), ").arg(ReportSql::id(QStringLiteral("b.customer_id")));
    // Money a bill shows as received beyond its receipts counts as received:
    // in the balance beyond the customer's own receipts of the branch, in
    // the period beyond every receipt naming it, on its payment date.
    const QString excessDay =
        QStringLiteral("COALESCE(%1, %2)")
            .arg(ReportSql::day(QStringLiteral("ob.payment_date")), ReportSql::day(QStringLiteral("ob.bill_date")));
    sql << QStringLiteral("bc AS (SELECT ob.cid, TOTAL(CASE WHEN in_period THEN grand ELSE 0.0 END) AS period_sales, "
                          "TOTAL(grand) AS own_grand, TOTAL(COALESCE(o.own, 0.0)) AS own_linked, "
                          "TOTAL(CASE WHEN received > COALESCE(o.own, 0.0) THEN received - COALESCE(o.own, 0.0) "
                          "ELSE 0.0 END) AS own_excess, "
                          "TOTAL(CASE WHEN received - COALESCE(a.linked, 0.0) > 0.01 AND ")
        << dayInPeriod(filter, excessDay)
        << QStringLiteral(" THEN received - COALESCE(a.linked, 0.0) ELSE 0.0 END) AS period_b "
                          "FROM ob LEFT JOIN pb o ON o.bid = ob.id AND o.cid = ob.cid "
                          "LEFT JOIN pa a ON a.bid = ob.id GROUP BY ob.cid), ");
    sql << QStringLiteral("rc AS (SELECT party AS cid, TOTAL(CASE WHEN ") << date("return_date")
        << QStringLiteral(" THEN paise ELSE 0 END) / 100.0 AS period_returned, TOTAL(paise) / 100.0 AS returned "
                          "FROM (%1) WHERE ")
               .arg(returnLines(QStringLiteral("sale")))
        << branch("branch") << QStringLiteral(" GROUP BY party) ");
    // Ids without a customer record still have a balance, which the
    // profit tab shows.
    const QString parties = withoutRecord ? QStringLiteral("SELECT id AS party FROM customers WHERE id >= 1 UNION "
                                                           "SELECT cid FROM bc UNION SELECT cid FROM pc UNION "
                                                           "SELECT cid FROM rc WHERE cid >= 1")
                                          : QStringLiteral("SELECT id AS party FROM customers WHERE id >= 1");
    sql << QStringLiteral("SELECT c.*, k.party, COALESCE(bc.period_sales, 0.0) - COALESCE(rc.period_returned, 0.0) "
                          "AS period_amount, COALESCE(pc.period_a, 0.0) + COALESCE(bc.period_b, 0.0) AS period_money, "
                          "COALESCE(bc.own_grand, 0.0) - COALESCE(rc.returned, 0.0) - COALESCE(pc.unbilled_paid, 0.0) "
                          "- COALESCE(bc.own_linked, 0.0) - COALESCE(bc.own_excess, 0.0) AS owed FROM (%1) k "
                          "LEFT JOIN customers c ON c.id = k.party LEFT JOIN bc ON bc.cid = k.party "
                          "LEFT JOIN pc ON pc.cid = k.party LEFT JOIN rc ON rc.cid = k.party "
                          "ORDER BY LOWER(c.name), k.party")
               .arg(parties);
    const bool allBranches = AllBranches::is(filter.branch);
    return readFigures(m_database, sql,
                       [allBranches](const Row &row) { return PartyReportRules::customerOpening(row, allBranches); });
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
    const QString paid = ReportSql::number(QStringLiteral("p.paid_amount"));
    const QString grand = ReportSql::number(QStringLiteral("p.grand_total"));

    Sql sql;
    sql << QStringLiteral("WITH sp AS MATERIALIZED (SELECT %1 AS sid, %2 AS pid, %3 AS amount, payment_date, branch "
                          "FROM supplier_payments%4), ")
               .arg(ReportSql::id(QStringLiteral("supplier_id")), ReportSql::id(QStringLiteral("purchase_bill_id")),
                    ReportSql::number(QStringLiteral("amount")),
                    refunds(QStringLiteral("purchase"), QStringLiteral("0")));
    // Per supplier: the period's payments that count, and every payment of
    // the branch whichever bill it names.
    sql << QStringLiteral("ps AS (SELECT sid, TOTAL(CASE WHEN ") << branch("sp.branch") << QStringLiteral(" AND ")
        << date("sp.payment_date")
        << QStringLiteral(" AND (sp.pid < 1 OR EXISTS (SELECT 1 FROM purchase_bills x WHERE x.id = sp.pid AND %1)) "
                          "THEN amount ELSE 0.0 END) AS period_a, TOTAL(CASE WHEN ")
               .arg(ReportSql::active(QStringLiteral("x.bill_status")))
        << branch("sp.branch")
        << QStringLiteral(" THEN amount ELSE 0.0 END) AS paid FROM sp WHERE sid >= 1 GROUP BY sid), "
                          "pl AS (SELECT pid, TOTAL(amount) AS linked FROM sp WHERE pid >= 1 GROUP BY pid), ");
    // A purchase's returns lower what is owed on it.
    sql << QStringLiteral("rt AS (SELECT source, TOTAL(paise) AS returned FROM (%1) GROUP BY source), ")
               .arg(returnLines(QStringLiteral("purchase")));
    const QString excess = QStringLiteral("(%1 - COALESCE(pl.linked, 0.0))").arg(paid);
    sql << QStringLiteral("bs AS (SELECT %1 AS sid, TOTAL(CASE WHEN ")
               .arg(ReportSql::id(QStringLiteral("p.supplier_id")))
        << date("p.purchase_date")
        << QStringLiteral(" THEN %1 ELSE 0.0 END) AS period_purchase, "
                          "TOTAL(%1 - COALESCE(rt.returned, 0) / 100.0) AS own_net, "
                          "TOTAL(CASE WHEN %2 > 0 THEN %2 ELSE 0.0 END) AS own_excess, "
                          "TOTAL(CASE WHEN %2 > 0.01 AND ")
               .arg(grand, excess)
        << date("p.purchase_date")
        << QStringLiteral(" THEN %1 ELSE 0.0 END) AS period_b FROM purchase_bills p "
                          "LEFT JOIN pl ON pl.pid = p.id LEFT JOIN rt ON rt.source = p.id WHERE %2 AND ")
               .arg(excess, ReportSql::active(QStringLiteral("p.bill_status")))
        << branch("p.branch") << QStringLiteral(" GROUP BY 1), ");
    sql << QStringLiteral("rs AS (SELECT party AS sid, TOTAL(paise) / 100.0 AS period_returned FROM (%1) WHERE ")
               .arg(returnLines(QStringLiteral("purchase")))
        << branch("branch") << QStringLiteral(" AND ") << date("return_date") << QStringLiteral(" GROUP BY party) ");
    sql << QStringLiteral(
        "SELECT s.*, s.id AS party, COALESCE(bs.period_purchase, 0.0) - COALESCE(rs.period_returned, 0.0) AS "
        "period_amount, COALESCE(ps.period_a, 0.0) + COALESCE(bs.period_b, 0.0) AS period_money, "
        "COALESCE(bs.own_net, 0.0) - COALESCE(ps.paid, 0.0) - COALESCE(bs.own_excess, 0.0) AS owed "
        "FROM suppliers s LEFT JOIN bs ON bs.sid = s.id LEFT JOIN ps ON ps.sid = s.id "
        "LEFT JOIN rs ON rs.sid = s.id WHERE s.id >= 1 ORDER BY LOWER(s.name), s.id");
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

CustomerProfitReport ReportPartyStore::customerProfit(const ReportFilter &filter) const
{
    QList<CustomerProfitGroup> groups;
    QHash<QString, qsizetype> byKey;

    // The period's bills by group, the group's first appearance (newest
    // bill) naming it.
    const ReportClause bills = ReportStore::billRows(filter);
    const QString customerId = ReportSql::id(QStringLiteral("r.customer_id"));
    const QString sql =
        QStringLiteral("SELECT g.*, c.id AS record, c.name AS record_name, c.mobile AS record_mobile FROM (SELECT key, "
                       "MAX(id) AS newest, customer_name, customer_mobile, cid, COUNT(*) AS invoices, "
                       "TOTAL(CASE WHEN jid > 0 THEN 0.0 ELSE revenue END) AS sales_revenue, "
                       "TOTAL(CASE WHEN jid > 0 THEN revenue ELSE 0.0 END) AS service_revenue, TOTAL(cost) AS cost, "
                       "TOTAL(revenue - cost) AS profit FROM (SELECT r.*, %1 AS cid, CASE WHEN %1 > 0 THEN 'ID:' || %1 "
                       "ELSE 'WALKIN:' || %2 || '|' || %3 END AS key FROM (%4) r) GROUP BY key) g "
                       "LEFT JOIN customers c ON g.cid > 0 AND c.id = g.cid ORDER BY g.newest DESC")
            .arg(customerId, ReportSql::folded(QStringLiteral("r.customer_name")),
                 ReportSql::folded(QStringLiteral("r.customer_mobile")), bills.sql);
    for (const Row &row : m_database.rawQuery(sql, bills.args)) {
        CustomerProfitGroup group;
        group.customerId = ReportRowRules::id(row.value(QStringLiteral("cid")));
        const bool record = !row.value(QStringLiteral("record")).isNull();
        const QString billName = text(row, "customer_name");
        group.name =
            record ? text(row, "record_name") : (billName.isEmpty() ? CustomerProfitReport::kWalkInName : billName);
        group.mobile = record ? text(row, "record_mobile") : text(row, "customer_mobile");
        group.invoiceCount = ReportRowRules::id(row.value(QStringLiteral("invoices")));
        group.salesRevenue = n(row, "sales_revenue");
        group.serviceRevenue = n(row, "service_revenue");
        group.cost = n(row, "cost");
        group.grossProfit = n(row, "profit");
        byKey.insert(text(row, "key"), groups.size());
        groups.append(group);
    }

    // Each sale return line lowers its customer's sales revenue and cost.
    CustomerProfitReport report;
    for (const Row &line : ReturnStore(m_database).reportLines()) {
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
    QJsonArray mobiles;
    QJsonArray names;
    for (const CustomerProfitGroup &group : groups) {
        if (group.customerId >= 1)
            continue;
        mobiles.append(ReportRowRules::folded(group.mobile));
        names.append(ReportRowRules::folded(group.name));
    }
    if (names.isEmpty())
        return result;

    // Only bills that may match a group are read: by mobile or by name.
    const ReportClause branch = ReportSql::branch(filter, QStringLiteral("b.branch"));
    const QString mobile = ReportSql::folded(QStringLiteral("b.customer_mobile"));
    const QString name = ReportSql::folded(QStringLiteral("b.customer_name"));
    QVariantList args = branch.args;
    args << QString::fromUtf8(QJsonDocument(mobiles).toJson(QJsonDocument::Compact))
         << QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact));
    const Rows candidates = m_database.rawQuery(
        QStringLiteral("SELECT b.*, %1 AS folded_mobile, %2 AS folded_name, COALESCE((SELECT TOTAL(%3) FROM "
                       "customer_payments p WHERE p.bill_id = b.id), 0.0) AS receipted FROM bills b WHERE %4 AND "
                       "(%5) AND %6 < 1 AND (%1 IN (SELECT value FROM json_each(?)) OR %2 IN "
                       "(SELECT value FROM json_each(?)))")
            .arg(mobile, name, ReportSql::number(QStringLiteral("p.amount")),
                 ReportSql::active(QStringLiteral("b.bill_status")), branch.sql,
                 ReportSql::id(QStringLiteral("b.customer_id"))),
        args);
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
