#include "database/reports/report_party_store.h"

#include "database/reports/report_sql.h"
#include "models/reports/report_row_rules.h"
#include "utils/all_branches.h"
#include "utils/money.h"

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
    sql << QStringLiteral("SELECT c.*, COALESCE(bc.period_sales, 0.0) - COALESCE(rc.period_returned, 0.0) AS "
                          "period_amount, COALESCE(pc.period_a, 0.0) + COALESCE(bc.period_b, 0.0) AS period_money, "
                          "COALESCE(bc.own_grand, 0.0) - COALESCE(rc.returned, 0.0) - COALESCE(pc.unbilled_paid, 0.0) "
                          "- COALESCE(bc.own_linked, 0.0) - COALESCE(bc.own_excess, 0.0) AS owed FROM customers c "
                          "LEFT JOIN bc ON bc.cid = c.id LEFT JOIN pc ON pc.cid = c.id LEFT JOIN rc ON rc.cid = c.id "
                          "WHERE c.id >= 1 ORDER BY LOWER(c.name), c.id");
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
    sql << QStringLiteral("SELECT s.*, COALESCE(bs.period_purchase, 0.0) - COALESCE(rs.period_returned, 0.0) AS "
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

} // namespace erp
