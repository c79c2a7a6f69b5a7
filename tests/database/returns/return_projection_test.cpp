/*
 * Checks how posted returns change the figures read back: a bill's net total and balance, the data
 * a new return starts from, refund rows and report lines. Where a test needs returns it posts them
 * first and then calls the readers of ReturnStore. A bill row without returns comes out of
 * projectBills as it went in; one with returns gains the returned and net amounts. Report lines
 * are also held against a plain sorted SQL query, and one test reads a database that has no return
 * tables.
 */
#include "return_fixture.h"

#include "database/accounts/money_ledger.h"
#include "models/returns/return_report_summary.h"
#include "utils/row_value.h"

namespace erp::test {
namespace {

class ReturnProjectionTest : public CameraSaleTest {
protected:
    // An id of 0 stands for the fixture's bill, so it cannot be used to ask for a missing one; the
    // refusal test uses 999999 for that.
    QVariantMap source(qint64 id = 0) { return ReturnStore::source(*db, ReturnKind::sale, id ? id : bill.id); }
};

TEST_F(ReturnProjectionTest, BillsWithoutReturnsPassUnchanged)
{
    const Rows bills = {rowOf("bills", bill.id)};
    // Compares the whole row, so even an added key with a zero amount would fail.
    EXPECT_EQ(ReturnStore(*db).projectBills(ReturnKind::sale, bills), bills);
    const QVariantMap loaded = source();
    EXPECT_EQ(loaded.value(QStringLiteral("bill")).toMap(), bills.first());
    // The bill is 1000.00 with 600.00 paid, which leaves 40000 paise due and 60000 that could be
    // paid back.
    EXPECT_EQ(loaded.value(QStringLiteral("outstanding_paise")).toLongLong(), 40000);
    EXPECT_EQ(loaded.value(QStringLiteral("refundable_paise")).toLongLong(), 60000);
    // The half paisa has to survive: without a return the given total comes back as it is, not
    // rounded to paise on the way.
    EXPECT_DOUBLE_EQ(ReturnStore(*db).netTotal(ReturnKind::sale, bill.id, 1000.005), 1000.005);
}

// Follows one return through the readers. It is worth 500.00, of which 400.00 clears the due and
// 100.00 is paid out, leaving a 500.00 bill with nothing owed.
TEST_F(ReturnProjectionTest, PostedReturnShowsInBillSourceAndRefunds)
{
    const qint64 id = post(request(bill.id, {{bill.lineIds[0], 2, {}}}, ReturnSettlement::immediateRefund));
    const Row projected = ReturnStore(*db).projectBills(ReturnKind::sale, {rowOf("bills", bill.id)}).first();
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("returned_amount")).toDouble(), 500.0);
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("net_total")).toDouble(), 500.0);
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("return_credit_applied")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("balance_amount")).toDouble(), 0.0);
    EXPECT_EQ(projected.value(QStringLiteral("_returns")).toList().size(), 1);

    const QVariantMap loaded = source();
    EXPECT_EQ(loaded.value(QStringLiteral("outstanding_paise")).toLongLong(), 0);
    // Of the 600.00 paid, 100.00 has gone back, so 500.00 can still be refunded, which is the
    // value of the line not yet returned.
    EXPECT_EQ(loaded.value(QStringLiteral("refundable_paise")).toLongLong(), 50000);
    const QVariantList items = loaded.value(QStringLiteral("items")).toList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap().value(QStringLiteral("returned_quantity")).toLongLong(), 2);
    EXPECT_EQ(items[1].toMap().value(QStringLiteral("returned_quantity")).toLongLong(), 0);

    const Rows refunds = ReturnStore(*db).refundPayments(ReturnKind::sale);
    ASSERT_EQ(refunds.size(), 1);
    const Row &refund = refunds.first();
    // A refund row carries the note's id with a minus sign. Its amount is negative as well, so it
    // subtracts when summed with receipts.
    EXPECT_EQ(refund.value(QStringLiteral("id")).toLongLong(), -id);
    EXPECT_EQ(refund.value(QStringLiteral("receipt_number")).toString(), QStringLiteral("CREF-RET-%1").arg(id));
    EXPECT_DOUBLE_EQ(refund.value(QStringLiteral("amount")).toDouble(), -100.0);
    EXPECT_EQ(refund.value(QStringLiteral("notes")).toString(),
              QStringLiteral("Refund for return %1 (%2)")
                  .arg(rowOf("document_returns", id).value(QStringLiteral("note_number")).toString())
                  .arg(rowOf("bills", bill.id).value(QStringLiteral("bill_number")).toString()));
    EXPECT_EQ(refund.value(QStringLiteral("customer_id")).toLongLong(), customer);
    // Accepts a null or an absent bill link; the bill appears by its number in the notes text
    // instead.
    EXPECT_TRUE(refund.value(QStringLiteral("bill_id")).isNull() || !refund.value(QStringLiteral("bill_id")).isValid());
    EXPECT_TRUE(ReturnStore(*db).refundPayments(ReturnKind::purchase).isEmpty());

    // The guard takes a transaction, so a caller can make the check and the edit it protects as
    // one unit.
    EXPECT_EQ(failureOf([&] {
                  db->transaction(
                      [&](Transaction &txn) { ReturnStore::assertSourceEditable(txn, ReturnKind::sale, bill.id); });
              }),
              QStringLiteral("This bill has a posted return. Its original items and amounts must remain unchanged."));
    EXPECT_EQ(ReturnStore(*db).returnedPaise(ReturnKind::sale, bill.id), 50000);
    EXPECT_DOUBLE_EQ(ReturnStore(*db).payableTotal(ReturnKind::sale, bill.id, 1000.0), 500.0);
}

// A paid figure already in the listed row must win over the one the bill was entered with. One of
// five units returned takes 100.00 off, leaving 400.00 net; less the listed 200.00 the balance is
// 200.00, where the entered 100.00 would give 300.00.
TEST_F(ReturnProjectionTest, PurchaseBillsTakeTheirListsPaidFigure)
{
    const qint64 supplier = addSupplier(QStringLiteral("Kovai Traders"));
    const Bill purchase = addPurchaseBill(supplier, 500.0, 100.0, {{product, 5, 500.0, 500.0, 0, 0}});
    post(request(purchase.id, {{purchase.lineIds[0], 1, {}}}, ReturnSettlement::credit, ReturnKind::purchase));
    Row listed = rowOf("purchase_bills", purchase.id);
    listed.insert(QStringLiteral("linked_paid_amount"), 200.0);
    const Row projected = ReturnStore(*db).projectBills(ReturnKind::purchase, {listed}).first();
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("returned_amount")).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("net_total")).toDouble(), 400.0);
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("linked_paid_amount")).toDouble(), 200.0);
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("balance_amount")).toDouble(), 200.0);
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("linked_balance_amount")).toDouble(), 200.0);
    // Purchase returns leave sales bills as they are.
    const Rows sales = {rowOf("bills", bill.id)};
    // The two kinds of bill have separate tables, so their ids can coincide, and the kind has to
    // be part of the lookup.
    EXPECT_EQ(ReturnStore(*db).projectBills(ReturnKind::sale, sales), sales);
}

// Loading a source turns away bills that posting would refuse too, with sentences of its own.
// Items may miss the bill total by one paisa, but not by two.
TEST_F(ReturnProjectionTest, SourceRefusesWhatCannotBeReturned)
{
    const Bill cancelled = addSaleBill(customer, 100.0, 0, {{product, 1, 100.0, 100.0, 0, 0}});
    // Upper case here, while the posting test writes the same status in lower case, so code that
    // reads it has to cope with both.
    rawUpdate(*db, QStringLiteral("UPDATE bills SET bill_status = 'CANCELLED' WHERE id = ?"), {cancelled.id});
    const Bill service = addSaleBill(customer, 100.0, 0, {{product, 1, 100.0, 100.0, 0, 0}});
    rawUpdate(*db, QStringLiteral("UPDATE bills SET service_job_card_id = 3 WHERE id = ?"), {service.id});
    // A bill without items adds up to 0.00 against 100.00, so it meets the same totals refusal as
    // the two-paise bill.
    const Bill empty = addSaleBill(customer, 100.0, 0, {});
    const Bill twoPaise = addSaleBill(customer, 100.02, 0, {{product, 1, 100.0, 100.0, 0, 0}});
    const Bill onePaisa =
        addSaleBill(customer, 100.01, 0, {{product, 1, 40.0, 40.0, 0, 0}, {product, 1, 60.0, 60.0, 0, 0}});
    struct Case {
        qint64 id;
        QString message;
    };
    for (const Case &c :
         {Case{999999, QStringLiteral("Original bill was not found")},
          Case{cancelled.id, QStringLiteral("Choose an active product bill for this return")},
          Case{service.id, QStringLiteral("Choose an active product bill for this return")},
          Case{empty.id, QStringLiteral("Original item totals need discount/tax review before returning")},
          Case{twoPaise.id, QStringLiteral("Original item totals need discount/tax review before returning")}}) {
        EXPECT_EQ(failureOf([&] { source(c.id); }), c.message);
    }
    // 40.00 + 60.00 is a paisa short of 100.01; the last item takes it and becomes 60.01, while
    // the first stays as billed.
    const QVariantList items = source(onePaisa.id).value(QStringLiteral("items")).toList();
    EXPECT_DOUBLE_EQ(items[0].toMap().value(QStringLiteral("total")).toDouble(), 40.0);
    EXPECT_DOUBLE_EQ(items[1].toMap().value(QStringLiteral("total")).toDouble(), 60.01);
    // This bill has just loaded without trouble, so the open transaction is the reason for the
    // refusal.
    EXPECT_EQ(failureOf([&] { db->transaction([&](Transaction &) { source(onePaisa.id); }); }),
              QStringLiteral("Source loading requires a database"));
}

// A server receipt replaces the local cost, even when the cost it brings is null. The first line
// gets such a receipt and the second later gets one with a cost; the full lines and the short
// figures must then agree.
TEST_F(ReturnProjectionTest, ReportLinesPreferTheServersCost)
{
    const qint64 first = post(request(bill.id, {{bill.lineIds[0], 1, {}}}));
    const qint64 second = post(request(bill.id, {{bill.lineIds[1], 1, {}}}));
    insert(*db, QStringLiteral("return_server_costs"),
           map({{"return_id", first},
                {"source_item_id", bill.lineIds[0]},
                {"server_return_id", 77},
                {"receipt_version", QStringLiteral("1")},
                {"cost_paise", QVariant()},
                {"cost_basis", QStringLiteral("server_fifo")}}));
    const Rows lines = ReturnStore(*db).reportLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].value(QStringLiteral("cost_receipt")).toLongLong(), 77);
    // Falling back to the local cost here would hide that the server's receipt came without one.
    EXPECT_TRUE(lines[0].value(QStringLiteral("cost_paise")).isNull());
    EXPECT_EQ(lines[0].value(QStringLiteral("cost_basis")).toString(), QStringLiteral("server_fifo"));
    EXPECT_EQ(lines[1].value(QStringLiteral("cost_basis")).toString(), QStringLiteral("unknown"));
    EXPECT_EQ(lines[1].value(QStringLiteral("kind")).toString(), QStringLiteral("sale"));

    const ReturnReportSummary summary =
        ReturnReportSummary::calculate(lines, QStringLiteral("All Branches"), [](const QVariant &) { return true; });
    EXPECT_EQ(summary.saleTotalPaise, 50000);
    // Half of each line: CGST 38.14 -> 19.07, SGST 38.13 -> 19.07 (halves up).
    EXPECT_EQ(summary.saleTaxPaise, 2 * (1907 + 1907));
    // One line has a receipt with a null cost and the other an unknown local cost, so both count.
    EXPECT_EQ(summary.saleLinesWithoutCost, 2);

    // Only what the report figures sum: the same lines and values, the
    // server's cost preferred too (also a known one), without the rest of
    // each line.
    insert(*db, QStringLiteral("return_server_costs"),
           map({{"return_id", second},
                {"source_item_id", bill.lineIds[1]},
                {"server_return_id", 78},
                {"receipt_version", QStringLiteral("1")},
                {"cost_paise", 1234},
                {"cost_basis", QStringLiteral("server_fifo")}}));
    const Rows whole = ReturnStore(*db).reportLines();
    const Rows figures = ReturnStore(*db).reportLineFigures();
    ASSERT_EQ(whole.size(), 2);
    EXPECT_EQ(whole[1].value(QStringLiteral("cost_paise")).toLongLong(), 1234);
    ASSERT_EQ(figures.size(), whole.size());
    for (qsizetype i = 0; i < figures.size(); ++i) {
        for (const char *key : {"kind", "branch", "return_date", "party_id", "cgst_paise", "sgst_paise", "igst_paise",
                                "total_paise", "cost_paise"}) {
            const QString column = QString::fromLatin1(key);
            // The key needs its own check: value() on an absent key gives an empty variant, which
            // could pass as equal to a null in the full line.
            EXPECT_TRUE(figures[i].contains(column)) << i << ' ' << key;
            EXPECT_EQ(figures[i].value(column), whole[i].value(column)) << i << ' ' << key;
        }
        EXPECT_FALSE(figures[i].contains(QStringLiteral("snapshot"))) << i;
    }
    const auto all = [](const QVariant &) { return true; };
    const ReturnReportSummary ofWhole = ReturnReportSummary::calculate(whole, QStringLiteral("All Branches"), all);
    const ReturnReportSummary ofFigures = ReturnReportSummary::calculate(figures, QStringLiteral("All Branches"), all);
    EXPECT_EQ(ofFigures.saleTotalPaise, ofWhole.saleTotalPaise);
    EXPECT_EQ(ofFigures.saleTaxPaise, ofWhole.saleTaxPaise);
    // The second line brings the 1234; the first still has its null cost and is the one counted
    // below.
    EXPECT_EQ(ofFigures.saleCostPaise, 1234);
    EXPECT_EQ(ofFigures.saleLinesWithoutCost, 1);
}

} // namespace
} // namespace erp::test

#include <QTemporaryDir>

namespace erp {
namespace {

// A database without the return tables has to read as one with no returns instead of failing on
// the query: lists come out empty and totals come back as given.
TEST(ReturnProjectionWithoutTablesTest, AFileWithoutReturnTablesShowsNoReturns)
{
    // Declared before db and so destroyed after it: the database closes before its directory is
    // removed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::unique_ptr<Database> db = Database::open(dir.filePath(QStringLiteral("plain.db")));
    const Rows bills = {{{QStringLiteral("id"), 1}, {QStringLiteral("grand_total"), 250.5}}};
    const ReturnStore store(*db);
    EXPECT_TRUE(store.notes(ReturnKind::sale).isEmpty());
    EXPECT_EQ(store.projectBills(ReturnKind::sale, bills), bills);
    EXPECT_TRUE(store.refundPayments(ReturnKind::sale).isEmpty());
    EXPECT_TRUE(store.reportLines().isEmpty());
    EXPECT_DOUBLE_EQ(store.payableTotal(ReturnKind::purchase, 1, 250.5), 250.5);
    EXPECT_TRUE(ReturnCreditStore(*db).allocations().isEmpty());
    EXPECT_EQ(ReturnCreditStore(*db).appliedPaise(ReturnKind::sale, 1), 0);
    // Needs no assertion, since an exception from the guard would fail the test by itself.
    db->transaction([](Transaction &txn) { ReturnStore::assertSourceEditable(txn, ReturnKind::sale, 1); });
}

} // namespace
} // namespace erp

namespace erp::test {
namespace {

// The report lines as one sorted query gives them, the server's cost put in.
Rows linesByOneSortedQuery(const Database &db, bool whole)
{
    const QString columns =
        whole ? QStringLiteral("l.*, r.source_id, r.source_number, r.note_number, c.cost_basis AS server_cost_basis")
              : QStringLiteral("l.cgst_paise, l.sgst_paise, l.igst_paise, l.total_paise, l.cost_paise");
    Rows lines = db.rawQuery(
        QStringLiteral("SELECT %1, r.kind, r.branch, r.return_date, r.party_id, c.server_return_id AS cost_receipt, "
                       "c.cost_paise AS server_cost_paise FROM document_return_lines l JOIN document_returns r ON "
                       "r.id = l.return_id LEFT JOIN return_server_costs c ON c.return_id = l.return_id AND "
                       "c.source_item_id = l.source_item_id WHERE r.state = 'posted' ORDER BY r.return_date, r.id, "
                       "l.id")
            .arg(columns));
    for (Row &line : lines) {
        // Looks for the receipt and not for its cost, because a receipt may hold a null cost and
        // that null must still replace the local value.
        if (!RowValue::isPresent(line, QStringLiteral("cost_receipt")))
            continue;
        line.insert(QStringLiteral("cost_paise"), line.value(QStringLiteral("server_cost_paise")));
        // The short figures have no cost basis, so adding the key there would make the rows
        // unequal.
        if (whole)
            line.insert(QStringLiteral("cost_basis"), line.value(QStringLiteral("server_cost_basis")));
    }
    return lines;
}

// Sets the readers against the reference query where order is hardest: equal dates, values that
// are not dates, and line ids running against their notes. The five listed notes hold 2 + 2 + 2 +
// 2 + 1 = 9 lines, and the two notes made later must add none.
TEST_F(ReturnProjectionTest, ReportLinesComeInTheOrderOfOneSortedQueryOverOddRows)
{
    // Each statement gets its own transaction, which is finished before the next post(); a post
    // inside an open one would be refused.
    const auto run = [this](const QString &sql, const QVariantList &args = {}) {
        db->transaction([&](Transaction &txn) { txn.execute(sql, args); });
    };
    const Bill other = addSaleBill(
        customer, 1200.0, 0.0, {{product, 4, 400.0, 338.98, 30.51, 30.51}, {product, 4, 800.0, 677.97, 61.02, 61.01}},
        QStringLiteral("2026-04-11"), QStringLiteral("Town Branch"));
    QList<qint64> notes;
    // Over the whole test the second bill gives back 4 of 4 units on its first line and 3 of 4 on
    // its second, so no post runs out of units.
    for (int i = 0; i < 2; ++i) {
        notes << post(request(bill.id, {{bill.lineIds[0], 1, {}}, {bill.lineIds[1], 1, {}}}));
        notes << post(request(other.id, {{other.lineIds[1], 1, {}}, {other.lineIds[0], 1, {}}}));
    }
    notes << post(request(other.id, {{other.lineIds[0], 1, {}}}));
    insert(*db, QStringLiteral("return_server_costs"),
           map({{"return_id", notes[1]},
                {"source_item_id", other.lineIds[0]},
                {"server_return_id", 91},
                {"receipt_version", QStringLiteral("1")},
                {"cost_paise", 777},
                {"cost_basis", QStringLiteral("server_fifo")}}));
    // A file may hold what the screens never write: the guards go so the
    // notes can get odd dates, lose their posting or vanish.
    for (const Row &trigger :
         db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name IN "
                                     "('document_returns', 'document_return_lines')")))
        run(QStringLiteral("DROP TRIGGER %1").arg(trigger.value(QStringLiteral("name")).toString()));
    // note is a position in the notes list, not a row id, and date is a variant so that raw bytes
    // can go in beside text. Notes 0 and 4 share a date, which leaves their order to the note id.
    const struct {
        qsizetype note;
        QVariant date;
    } dates[] = {{0, QStringLiteral("2026-04-12")},
                 {1, QStringLiteral("12/04/2026")},
                 {2, QStringLiteral("")},
                 {3, QByteArray("\x01\x02", 2)},
                 {4, QStringLiteral("2026-04-12")}};
    for (const auto &d : dates)
        run(QStringLiteral("UPDATE document_returns SET return_date = ? WHERE id = ?"), {d.date, notes[d.note]});
    // Both extra notes are posted normally; then one loses its posted state and the other its row.
    // Neither may show in the lists below.
    const qint64 unposted = post(request(other.id, {{other.lineIds[0], 1, {}}}));
    run(QStringLiteral("UPDATE document_returns SET state = 'posting' WHERE id = ?"), {unposted});
    const qint64 deleted = post(request(other.id, {{other.lineIds[1], 1, {}}}));
    run(QStringLiteral("DELETE FROM document_returns WHERE id = ?"), {deleted});
    // Lines whose ids run against their notes' order.
    run(QStringLiteral("UPDATE document_return_lines SET id = id + 1000 WHERE return_id = ?"), {notes[0]});
    // The kept money follows the odd notes as after a restore.
    db->transaction([](Transaction &txn) { MoneyLedger(txn).rebuild(); });

    const Rows whole = ReturnStore(*db).reportLines();
    EXPECT_EQ(whole.size(), 9);
    // Comparing the lists as a whole checks order, keys and values together, so a line in the
    // wrong place fails like a wrong amount.
    EXPECT_EQ(whole, linesByOneSortedQuery(*db, true));
    EXPECT_EQ(ReturnStore(*db).reportLineFigures(), linesByOneSortedQuery(*db, false));
    // The tables' lines: the whole lines' values under the keys they show and sum.
    const Rows shown = ReturnStore(*db).reportTableLines();
    ASSERT_EQ(shown.size(), whole.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Built from a fixed set of keys, so the comparison fails on a surplus key as well as on a
        // missing one.
        Row expected;
        for (const char *key : {"kind", "branch", "return_date", "party_id", "cgst_paise", "sgst_paise", "igst_paise",
                                "total_paise", "cost_paise", "cost_receipt", "server_cost_paise", "return_id",
                                "quantity", "snapshot", "source_number", "note_number"})
            expected.insert(QString::fromLatin1(key), whole[i].value(QString::fromLatin1(key)));
        EXPECT_EQ(shown[i], expected) << i;
    }
    const QString from = QStringLiteral("r.return_date >= ?");
    // SQLite compares text byte by byte and sorts blobs after text, so 12/04/2026 falls before the
    // limit while the raw bytes of note 3 pass it. That leaves two lines each from notes 0 and 3
    // and one from note 4.
    EXPECT_EQ(ReturnStore(*db).reportLines(from, {QStringLiteral("2026-04-11")}).size(), 5);
}

} // namespace
} // namespace erp::test
