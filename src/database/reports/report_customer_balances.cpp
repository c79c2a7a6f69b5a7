/*
 * Keeps each customer's balance parts in step with the bills, receipts and refunds they are summed
 * from. Marks waiting in the pending table are taken and deleted by settle, which sorts customers
 * into those that can be carried on from their kept tail and those whose rows must be read whole.
 * The sums themselves come from ReportCustomerSumsRead; the code here decides which customers to
 * derive, then replaces or deletes their rows. The kept bill figures must be settled before any of
 * those reads. A rebuild derives everyone anew, and a check compares the kept rows with a plain
 * read.
 */
#include "database/reports/report_customer_balances.h"

#include "database/accounts/money_ledger_check.h"
#include "database/reports/goods_cost_arrivals.h"
#include "database/reports/report_bill_figures.h"
#include "database/sqlite/statement.h"
#include "models/reports/report_row_rules.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace erp {

// The SQL below spells both table names out, so a rename here must be made in those statements
// too.
const QString ReportCustomerBalances::kTable = QStringLiteral("report_customer_balances");
const QString ReportCustomerBalances::kPending = QStringLiteral("report_customer_pending");

namespace {

// Customers derived again at once, within SQLite's bound values.
constexpr qsizetype kChunk = 500;

} // namespace

// All three must be there: settling reads report_bill_figures without testing for it again, so the
// two customer tables alone are not enough.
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
        // Only the two balance parts are filled. The period's sums are not kept; addKeptPeriod and
        // addKeptEveryDay add them to a table such as this one.
        ReportCustomerSums &sum = sums[rows.integer(0).value_or(0)];
        sum.ownGrand = rows.real(1).value_or(0.0);
        sum.received = rows.real(2).value_or(0.0);
    }
    return sums;
}

void ReportCustomerBalances::write(SqlExecutor &db, const QHash<qint64, ReportCustomerSums> &parts,
                                   const QHash<qint64, ReportCustomerTail> &tails)
{
    QList<qint64> ids = parts.keys();
    // A QHash gives its keys in no fixed order; sorting makes the rows go in by ascending customer
    // id on every run.
    std::sort(ids.begin(), ids.end());
    // A few hundred rows a statement, within SQLite's bound values.
    constexpr qsizetype kRows = 300;
    // Six values a row make at most 1800 bound values a statement: 650 customers go as 300, 300
    // and 50. With no parts the loop runs no statement.
    for (qsizetype from = 0; from < ids.size(); from += kRows) {
        const qsizetype count = std::min(kRows, ids.size() - from);
        QVariantList args;
        for (qsizetype i = from; i < from + count; ++i) {
            const qint64 id = ids.at(i);
            const ReportCustomerSums &part = parts[id];
            args << id << part.ownGrand << part.received;
            // No tail known: the next write settles the customer by the
            // whole read of its rows.
            const auto tail = tails.constFind(id);
            if (tail == tails.cend())
                args << QVariant() << QVariant() << QVariant();
            else
                args << tail->lastBill << tail->grandBefore << tail->receivedBefore;
        }
        // All six columns are written, so a customer given no tail has its old one overwritten
        // with NULL rather than left beside newer sums.
        db.execute(QStringLiteral("INSERT OR REPLACE INTO report_customer_balances (customer_id, own_grand, received, "
                                  "last_bill, grand_before, received_before) VALUES ") +
                       QStringList(count, QStringLiteral("(?, ?, ?, ?, ?, ?)")).join(QLatin1Char(',')),
                   args);
    }
}

// Binds one value for each id, and runs no statement for an empty list.
void ReportCustomerBalances::remove(SqlExecutor &db, const QVariantList &ids)
{
    if (!ids.isEmpty())
        db.execute(QStringLiteral("DELETE FROM report_customer_balances WHERE customer_id IN (%1)")
                       .arg(QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                   ids);
}

// Reads the kept tails a chunk at a time and lets ReportCustomerSumsRead::appended add the bills
// from the tail on. What it can settle is written at the end in one go; the ids it answers have
// had nothing written and still need the whole read.
QList<qint64> ReportCustomerBalances::settleAppends(SqlExecutor &db, const QHash<qint64, qint64> &since)
{
    QList<qint64> whole;
    QList<qint64> ids = since.keys();
    std::sort(ids.begin(), ids.end());
    QHash<qint64, ReportCustomerSums> parts;
    QHash<qint64, ReportCustomerTail> tails;
    QVariantList gone;
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        const QList<qint64> chunk = ids.mid(from, kChunk);
        // Customers without a row, or whose row has a NULL tail, are absent from this map and so
        // go to the whole read.
        QHash<qint64, ReportCustomerTail> kept;
        {
            Statement rows(db, QStringLiteral("SELECT customer_id, last_bill, grand_before, received_before FROM "
                                              "report_customer_balances WHERE customer_id IN (%1) AND last_bill IS "
                                              "NOT NULL")
                                   .arg(QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','))));
            int index = 0;
            for (const qint64 id : chunk)
                rows.bind(++index, id);
            while (rows.next())
                kept.insert(rows.integer(0).value_or(0),
                            {rows.integer(1).value_or(0), rows.real(2).value_or(0.0), rows.real(3).value_or(0.0)});
        }
        for (const qint64 id : chunk) {
            // Only writes naming the tail's bill or a later one leave the
            // sums before it as they were.
            const auto tail = kept.find(id);
            // With a tail at bill 40, writes since bill 40 or 41 can be added on, while one naming
            // bill 39 changed sums the tail already holds. A customer with no counted bill has a
            // tail at 0, so any positive bill id passes.
            if (tail == kept.end() || since.value(id) < tail->lastBill) {
                whole << id;
                continue;
            }
            // The tail is passed by reference and moves on to the last counted bill. From {40,
            // 1000, 600}, with bill 40 of 200 fully received and a new bill 41 of 300 with 100
            // received, the sums become 1500 and 900 and the tail {41, 1200, 800}.
            const std::optional<ReportCustomerSums> sum = ReportCustomerSumsRead::appended(db, id, *tail);
            // No sum comes back when the tail's last bill no longer counts and no later one does:
            // the bill before it can only be found by the whole read.
            if (!sum)
                whole << id;
            else if (sum->ownGrand == 0.0 && sum->received == 0.0)
                gone << id;
            else {
                parts.insert(id, *sum);
                tails.insert(id, *tail);
            }
        }
    }
    remove(db, gone);
    write(db, parts, tails);
    return whole;
}

// Takes all marks, settles the bill figures if they wait, tries the short way from the tails, then
// reads the remaining customers whole. The marks are deleted as they are read, so this belongs in
// the same transaction as the writes that made them.
void ReportCustomerBalances::settle(SqlExecutor &db)
{
    if (!kept(db))
        return;
    // A mark holds the id as stored; the rules read it. The marks are taken
    // in one statement, with whether the bill figures the parts are read
    // from wait to be settled (settling them marks no customer).
    QString billsMarked = QStringLiteral("EXISTS (SELECT 1 FROM report_bill_pending)");
    // The table is named only where it is kept, since a statement naming a missing table cannot be
    // prepared.
    if (GoodsCostArrivals::kept(db))
        billsMarked += QStringLiteral(" OR EXISTS (SELECT 1 FROM goods_cost_pending)");
    // The smallest bill id the writes since named for each customer; none
    // where one wrote money of no bill or anything else.
    QHash<qint64, qint64> since;
    QSet<qint64> whole;
    bool anyMark = false;
    bool billsFirst = false;
    {
        Statement marks(
            db, QStringLiteral("DELETE FROM report_customer_pending RETURNING raw, since, %1").arg(billsMarked));
        while (marks.next()) {
            anyMark = true;
            billsFirst = billsFirst || marks.integer(2).value_or(0) != 0;
            const qint64 id = ReportRowRules::id(marks.value(0));
            // The mark is already deleted; an id below 1 belongs to no customer, so nothing is
            // derived for it.
            if (id < 1)
                continue;
            const std::optional<qint64> bill = marks.isNull(1) ? std::nullopt : marks.integer(1);
            if (!bill)
                whole.insert(id);
            else if (const auto seen = since.find(id); seen != since.end())
                *seen = std::min(*seen, *bill);
            else
                since.insert(id, *bill);
        }
    }
    // The flag for waiting bill figures comes back only with a mark's row, so without marks those
    // figures are left as they are.
    if (!anyMark)
        return;
    // Both ways of settling below read report_bill_figures, and would sum stale amounts if it were
    // settled after them.
    if (billsFirst)
        ReportBillFigures::settle(db);
    // One mark without a bill outweighs the others: money of no bill and refunds lie inside
    // receivedBefore, so the kept tail itself may be out of date.
    for (const qint64 id : whole)
        since.remove(id);
    for (const qint64 id : settleAppends(db, since))
        whole.insert(id);
    QList<qint64> ids(whole.cbegin(), whole.cend());
    std::sort(ids.begin(), ids.end());
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        const QList<qint64> chunk = ids.mid(from, kChunk);
        QHash<qint64, ReportCustomerTail> tails;
        // Customers whose sums are both zero are left out of the parts, which is how the loop
        // below tells whose row must go.
        const QHash<qint64, ReportCustomerSums> parts = ReportCustomerSumsRead::balancesOf(db, chunk, &tails);
        // A customer with parts has its row replaced; only one left without
        // any loses it.
        QVariantList gone;
        for (const qint64 id : chunk) {
            if (!parts.contains(id))
                gone << id;
        }
        remove(db, gone);
        write(db, parts, tails);
    }
}

// Ignores the marks and derives everyone from the bill figures, which are therefore settled first.
void ReportCustomerBalances::rebuild(SqlExecutor &db)
{
    if (!kept(db))
        return;
    ReportBillFigures::settle(db);
    // Emptied first because the write only replaces rows of customers that have parts; the rows of
    // others would otherwise stay.
    db.execute(QStringLiteral("DELETE FROM report_customer_balances"));
    QHash<qint64, ReportCustomerTail> tails;
    const QHash<qint64, ReportCustomerSums> parts = ReportCustomerSumsRead::balances(db, true, &tails);
    write(db, parts, tails);
    // Every customer has just been derived, so the waiting marks have nothing left to tell.
    db.execute(QStringLiteral("DELETE FROM report_customer_pending"));
}

// Settles nothing beforehand, so marks still waiting are reported as a finding and the kept rows
// are compared as they stand.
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
    QHash<qint64, ReportCustomerTail> plainTails;
    // Passing false reads the bills table instead of the kept bill figures, so an error in those
    // figures shows up here too.
    const QHash<qint64, ReportCustomerSums> plain = ReportCustomerSumsRead::balances(db, false, &plainTails);
    const IdTable<ReportCustomerSums> keptParts = read(db);
    // Ids of both sides are joined, so that a row kept for a customer without money, or one
    // missing for a customer with some, is compared with zero sums.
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
        // Five differing customers give a count of 5 and three examples. Seventeen significant
        // digits tell any two doubles apart, so a last-bit difference is visible in the text.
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
    // A kept tail the next write adds to must be where the whole read stood
    // before the customer's last counted bill; one not kept is read whole.
    rows.clear();
    differing = 0;
    Statement tails(db, QStringLiteral("SELECT customer_id, last_bill, grand_before, received_before FROM "
                                       "report_customer_balances WHERE last_bill IS NOT NULL ORDER BY customer_id"));
    while (tails.next()) {
        const qint64 id = tails.integer(0).value_or(0);
        const ReportCustomerTail want = plainTails.value(id);
        const ReportCustomerTail have{tails.integer(1).value_or(0), tails.real(2).value_or(0.0),
                                      tails.real(3).value_or(0.0)};
        // A customer absent from the plain read yields a tail of zeros, which could equal a kept
        // one; the contains test makes such a row count as differing.
        if (plainTails.contains(id) && want.lastBill == have.lastBill && want.grandBefore == have.grandBefore &&
            want.receivedBefore == have.receivedBefore)
            continue;
        if (++differing <= 3)
            rows << QStringLiteral("customer %1 kept %2 %3/%4, recomputed %5 %6/%7")
                        .arg(id)
                        .arg(have.lastBill)
                        .arg(have.grandBefore, 0, 'g', 17)
                        .arg(have.receivedBefore, 0, 'g', 17)
                        .arg(want.lastBill)
                        .arg(want.grandBefore, 0, 'g', 17)
                        .arg(want.receivedBefore, 0, 'g', 17);
    }
    if (differing > 0)
        found << QStringLiteral("Customer balance tails differ (%1): %2")
                     .arg(differing)
                     .arg(rows.join(QStringLiteral("; ")));
    return found;
}

// Hands MoneyLedger the table's name with the functions that settle, rebuild and check it.
MoneyLedger::KeptFigures ReportCustomerBalances::ledgerFigures()
{
    return {kTable, &ReportCustomerBalances::settle, &ReportCustomerBalances::rebuild,
            &ReportCustomerBalances::differences};
}

} // namespace erp
