#include "database/reports/report_customer_balances.h"

#include "database/accounts/money_ledger_check.h"
#include "database/reports/goods_cost_arrivals.h"
#include "database/reports/report_bill_figures.h"
#include "database/sqlite/statement.h"
#include "models/reports/report_row_rules.h"

#include <QSet>

#include <algorithm>

namespace erp {

const QString ReportCustomerBalances::kTable = QStringLiteral("report_customer_balances");
const QString ReportCustomerBalances::kPending = QStringLiteral("report_customer_pending");

namespace {

// Customers derived again at once, within SQLite's bound values.
constexpr qsizetype kChunk = 500;

} // namespace

bool ReportCustomerBalances::kept(const SqlReader &reader)
{
    return ReportBillFigures::kept(reader) && reader.tableExists(kTable) && reader.tableExists(kPending);
}

IdTable<ReportCustomerSums> ReportCustomerBalances::read(const SqlReader &reader)
{
    IdTable<ReportCustomerSums> sums(
        ReportRowRules::id(reader.scalar(QStringLiteral("SELECT MAX(customer_id) FROM report_customer_balances"))));
    Statement rows(reader, QStringLiteral("SELECT customer_id, own_grand, received FROM report_customer_balances"));
    while (rows.next()) {
        ReportCustomerSums &sum = sums[rows.integer(0).value_or(0)];
        sum.ownGrand = rows.real(1).value_or(0.0);
        sum.received = rows.real(2).value_or(0.0);
    }
    return sums;
}

void ReportCustomerBalances::write(SqlExecutor &db, const QHash<qint64, ReportCustomerSums> &parts)
{
    QList<qint64> ids = parts.keys();
    std::sort(ids.begin(), ids.end());
    // A few hundred rows a statement, within SQLite's bound values.
    constexpr qsizetype kRows = 300;
    for (qsizetype from = 0; from < ids.size(); from += kRows) {
        const qsizetype count = std::min(kRows, ids.size() - from);
        QVariantList args;
        for (qsizetype i = from; i < from + count; ++i) {
            const ReportCustomerSums &part = parts[ids.at(i)];
            args << ids.at(i) << part.ownGrand << part.received;
        }
        db.execute(QStringLiteral("INSERT OR REPLACE INTO report_customer_balances (customer_id, own_grand, received) "
                                  "VALUES ") +
                       QStringList(count, QStringLiteral("(?, ?, ?)")).join(QLatin1Char(',')),
                   args);
    }
}

void ReportCustomerBalances::settle(SqlExecutor &db)
{
    if (!kept(db))
        return;
    // A mark holds the id as stored; the rules read it. The marks are taken
    // in one statement, with whether the bill figures the parts are read
    // from wait to be settled (settling them marks no customer).
    QString billsMarked = QStringLiteral("EXISTS (SELECT 1 FROM report_bill_pending)");
    if (GoodsCostArrivals::kept(db))
        billsMarked += QStringLiteral(" OR EXISTS (SELECT 1 FROM goods_cost_pending)");
    QSet<qint64> marked;
    bool anyMark = false;
    bool billsFirst = false;
    {
        Statement marks(db, QStringLiteral("DELETE FROM report_customer_pending RETURNING raw, %1").arg(billsMarked));
        while (marks.next()) {
            anyMark = true;
            billsFirst = billsFirst || marks.integer(1).value_or(0) != 0;
            const qint64 id = ReportRowRules::id(marks.value(0));
            if (id >= 1)
                marked.insert(id);
        }
    }
    if (!anyMark)
        return;
    if (billsFirst)
        ReportBillFigures::settle(db);
    QList<qint64> ids(marked.cbegin(), marked.cend());
    std::sort(ids.begin(), ids.end());
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        const QList<qint64> chunk = ids.mid(from, kChunk);
        const QHash<qint64, ReportCustomerSums> parts = ReportCustomerSumsRead::balancesOf(db, chunk);
        // A customer with parts has its row replaced; only one left without
        // any loses it.
        QVariantList gone;
        for (const qint64 id : chunk) {
            if (!parts.contains(id))
                gone << id;
        }
        if (!gone.isEmpty())
            db.execute(QStringLiteral("DELETE FROM report_customer_balances WHERE customer_id IN (%1)")
                           .arg(QStringList(gone.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                       gone);
        write(db, parts);
    }
}

void ReportCustomerBalances::rebuild(SqlExecutor &db)
{
    if (!kept(db))
        return;
    ReportBillFigures::settle(db);
    db.execute(QStringLiteral("DELETE FROM report_customer_balances"));
    write(db, ReportCustomerSumsRead::balances(db, true));
    db.execute(QStringLiteral("DELETE FROM report_customer_pending"));
}

QStringList ReportCustomerBalances::differences(SqlExecutor &db)
{
    if (!ReportBillFigures::kept(db) || !db.tableExists(QStringLiteral("customer_payments")))
        return {};
    if (!kept(db))
        return {QStringLiteral("The kept customer balances are missing")};
    QStringList found;
    const qint64 pending = db.scalar(QStringLiteral("SELECT COUNT(*) FROM report_customer_pending")).toLongLong();
    if (pending > 0)
        found << QStringLiteral("%1 customers changed without the ledger: %2")
                     .arg(pending)
                     .arg(MoneyLedgerCheck::sample(db, QStringLiteral("SELECT raw FROM report_customer_pending")));
    // The plain rule: the whole read of the bills themselves, their receipts
    // and refunds, compared to the last bit.
    const QHash<qint64, ReportCustomerSums> plain = ReportCustomerSumsRead::balances(db, false);
    const IdTable<ReportCustomerSums> keptParts = read(db);
    QSet<qint64> ids(plain.keyBegin(), plain.keyEnd());
    for (const qint64 id : keptParts.ids())
        ids.insert(id);
    QList<qint64> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList rows;
    qsizetype differing = 0;
    for (const qint64 id : sorted) {
        const ReportCustomerSums want = plain.value(id);
        const ReportCustomerSums have = keptParts.value(id);
        if (want.ownGrand == have.ownGrand && want.received == have.received)
            continue;
        if (++differing <= 3)
            rows << QStringLiteral("customer %1 kept %2/%3, recomputed %4/%5")
                        .arg(id)
                        .arg(have.ownGrand, 0, 'g', 17)
                        .arg(have.received, 0, 'g', 17)
                        .arg(want.ownGrand, 0, 'g', 17)
                        .arg(want.received, 0, 'g', 17);
    }
    if (differing > 0)
        found
            << QStringLiteral("Customer balances differ (%1): %2").arg(differing).arg(rows.join(QStringLiteral("; ")));
    return found;
}

MoneyLedger::KeptFigures ReportCustomerBalances::ledgerFigures()
{
    return {kTable, &ReportCustomerBalances::settle, &ReportCustomerBalances::rebuild,
            &ReportCustomerBalances::differences};
}

} // namespace erp
