/*
 * Tests SalesStore against a real database: how it issues bill numbers, how it inserts and reads
 * bills with their items, and how it lists and numbers quotations. Writes go through a Transaction
 * passed in by the caller, and the tests then read the tables back to see what was committed or
 * rolled back. Each test starts from empty sales tables and builds up state step by step, so the
 * expected numbers depend on the order of the statements above them.
 */
#include "database/sales/sales_store.h"
#include "support/masters_fixture.h"
#include "support/test_writes.h"

#include "utils/erp_error.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

// The helpers are static so that the capture-free lambdas in the tests can call them along with
// the fixture's own db() and helper().
class BillRecordsTest : public MastersTest {
protected:
    // The type is not derived from the number, so a caller passing a BILL- number must also pass
    // the matching type, as the default is GST.
    static Row bill(const QString &number, const QString &type = QStringLiteral("GST"))
    {
        return {{QStringLiteral("bill_number"), number},
                {QStringLiteral("bill_type"), type},
                {QStringLiteral("bill_date"), QStringLiteral("2026-04-01")},
                {QStringLiteral("grand_total"), 118.0}};
    }
    // The transaction has ended by the time the number is returned, so a following counter() call
    // sees the value this allocation stored.
    static QString allocate(const QString &type)
    {
        return db().transaction(
            [&](Transaction &txn) { return SalesStore(helper().database()).generateBillNumber(type, txn); });
    }
    // A column name cannot be a bound parameter, so it is pasted into the SQL text; pass only
    // literal column names.
    static qint64 counter(const char *column)
    {
        return count(QStringLiteral("SELECT %1 FROM bill_counters WHERE id = 1").arg(QLatin1String(column)));
    }
};

TEST_F(BillRecordsTest, BillNumbersFollowTheCounterOrTheHighestNumberInUse)
{
    EXPECT_EQ(allocate(QStringLiteral("GST")), QStringLiteral("GST-00001"));
    EXPECT_EQ(counter("gst_number"), 1);

    // A number entered elsewhere ahead of the counter moves the sequence on.
    erp::test::insert(db(), QStringLiteral("bills"), bill(QStringLiteral("GST-00041")));
    // The counter stands at 1 and the highest stored number is 41, so the larger plus one gives
    // 42.
    EXPECT_EQ(allocate(QStringLiteral("GST")), QStringLiteral("GST-00042"));
    EXPECT_EQ(counter("gst_number"), 42);

    // Non-GST bills have their own counter; a counter ahead of the bills wins.
    erp::test::execute(db(), QStringLiteral("UPDATE bill_counters SET non_gst_number = 7 WHERE id = 1"));
    erp::test::insert(db(), QStringLiteral("bills"), bill(QStringLiteral("BILL-00003"), QStringLiteral("NON_GST")));
    // Here the counter (7) beats the stored bill (3), giving 8. The GST counter checked below must
    // stay at 42.
    EXPECT_EQ(allocate(QStringLiteral("NON_GST")), QStringLiteral("BILL-00008"));
    EXPECT_EQ(counter("non_gst_number"), 8);
    EXPECT_EQ(counter("gst_number"), 42);

    // A missing counter row is recreated.
    erp::test::execute(db(), QStringLiteral("DELETE FROM bill_counters"));
    // Number 42 was issued earlier but never stored as a bill. With the counter gone, the highest
    // bill is GST-00041, so 42 comes out again.
    EXPECT_EQ(allocate(QStringLiteral("GST")), QStringLiteral("GST-00042"));

    // An allocation inside a transaction that fails is not kept.
    EXPECT_THROW(db().transaction([](Transaction &txn) {
        // This takes number 43 inside the transaction. The throw that follows must undo the
        // counter write, which is why the counter is still 42 afterwards.
        SalesStore(helper().database()).generateBillNumber(QStringLiteral("GST"), txn);
        throw StateError(QStringLiteral("save failed"));
    }),
                 StateError);
    EXPECT_EQ(counter("gst_number"), 42);
}

TEST_F(BillRecordsTest, InsertsRunInTheCallersTransactionAndDropUnknownKeys)
{
    const qint64 id = db().transaction([](Transaction &txn) {
        Row row = bill(QStringLiteral("GST-00001"));
        // The key names no column of the table. Unless it is dropped before the SQL is built, the
        // insert would fail and no bill would be stored.
        row.insert(QStringLiteral("not_a_column"), 5);
        // The items need the new bill's id before the commit, so it is taken from the insert and
        // also handed out of the transaction for the reads below.
        const qint64 billId = SalesStore(helper().database()).insertBill(row, txn);
        SalesStore(helper().database())
            .insertBillItem({{QStringLiteral("bill_id"), billId},
                             {QStringLiteral("product_name"), QStringLiteral("Cable")},
                             {QStringLiteral("screen_only"), QStringLiteral("x")}},
                            txn);
        SalesStore(helper().database())
            .insertBillItem(
                {{QStringLiteral("bill_id"), billId}, {QStringLiteral("product_name"), QStringLiteral("Plug")}}, txn);
        return billId;
    });
    const auto stored = SalesStore(helper().database()).getBillByNumber(QStringLiteral("GST-00001"));
    // An ASSERT, because the next check dereferences the optional and must not run when it is
    // empty.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value(QStringLiteral("id")), id);
    const Rows items = SalesStore(helper().database()).getBillItems(id);
    ASSERT_EQ(items.size(), 2);
    // The item inserted first comes back first.
    EXPECT_EQ(items.at(0).value(QStringLiteral("product_name")), QStringLiteral("Cable"));
    EXPECT_FALSE(SalesStore(helper().database()).getBillByNumber(QStringLiteral("GST-99999")).has_value());

    // A second bill with the same number fails and takes its transaction's
    // other writes with it.
    EXPECT_THROW(db().transaction([](Transaction &txn) {
        // GST-00002 is unused, so this bill and its item go in without error. Only the third
        // insert, which repeats GST-00001, raises the DatabaseError.
        const qint64 other = SalesStore(helper().database()).insertBill(bill(QStringLiteral("GST-00002")), txn);
        SalesStore(helper().database())
            .insertBillItem({{QStringLiteral("bill_id"), other}, {QStringLiteral("product_name"), QStringLiteral("X")}},
                            txn);
        SalesStore(helper().database()).insertBill(bill(QStringLiteral("GST-00001")), txn);
    }),
                 DatabaseError);
    // What remains is the one bill and two items of the first transaction; GST-00002 and its item
    // were rolled back.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bill_items")), 2);
    EXPECT_EQ(SalesStore(helper().database()).getBills().size(), 1);
}

// All rows carry the same date, so the date cannot settle the order: the row inserted later has to
// come first.
TEST_F(BillRecordsTest, BillsAndQuotationsListNewestFirst)
{
    erp::test::insert(db(), QStringLiteral("bills"), bill(QStringLiteral("GST-00001")));
    erp::test::insert(db(), QStringLiteral("bills"), bill(QStringLiteral("GST-00002")));
    const Rows bills = SalesStore(helper().database()).getBills();
    ASSERT_EQ(bills.size(), 2);
    EXPECT_EQ(bills.at(0).value(QStringLiteral("bill_number")), QStringLiteral("GST-00002"));

    auto quotation = [](const QString &number) {
        return erp::test::insert(db(), QStringLiteral("quotations"),
                                 {{QStringLiteral("quotation_number"), number},
                                  {QStringLiteral("quotation_date"), QStringLiteral("2026-04-01")}});
    };
    const qint64 q1 = quotation(QStringLiteral("QUO-00001"));
    const qint64 q2 = quotation(QStringLiteral("QUO-00002"));
    const Rows quotations = SalesStore(helper().database()).getQuotations();
    ASSERT_EQ(quotations.size(), 2);
    EXPECT_EQ(quotations.at(0).value(QStringLiteral("id")), q2);
    EXPECT_EQ(SalesStore(helper().database()).getQuotation(q1)->value(QStringLiteral("quotation_number")),
              QStringLiteral("QUO-00001"));
    // Only two quotations exist, so 999 matches nothing; the result is an empty optional, not an
    // exception.
    EXPECT_FALSE(SalesStore(helper().database()).getQuotation(999).has_value());
    // "Second" is inserted before "First" so that insertion order differs from alphabetical order.
    // A sort by product name would put "First" at index 0 and fail the check below.
    for (const char *name : {"Second", "First"})
        erp::test::insert(
            db(), QStringLiteral("quotation_items"),
            {{QStringLiteral("quotation_id"), q1}, {QStringLiteral("product_name"), QLatin1String(name)}});
    const Rows items = SalesStore(helper().database()).getQuotationItems(q1);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).value(QStringLiteral("product_name")), QStringLiteral("Second"));
    // The items belong to q1, so q2 must give an empty list.
    EXPECT_TRUE(SalesStore(helper().database()).getQuotationItems(q2).isEmpty());
}

TEST_F(BillRecordsTest, QuotationNumberPreviewReadsOnlyTheCounter)
{
    // INSERT OR REPLACE sets the counter to 41 whether or not row 1 already exists.
    erp::test::execute(
        db(), QStringLiteral("INSERT OR REPLACE INTO quotation_counters (id, quotation_number) VALUES (1, 41)"));
    EXPECT_EQ(SalesStore(helper().database()).getNextQuotationNumber(), QStringLiteral("QUO-00042"));
    // The same answer twice shows that asking does not advance the counter. No quotations are
    // stored here, so 41 plus one decides the result.
    EXPECT_EQ(SalesStore(helper().database()).getNextQuotationNumber(), QStringLiteral("QUO-00042"));
    erp::test::execute(db(), QStringLiteral("DELETE FROM quotation_counters"));
    // A missing counter row counts as zero, so the preview starts at 1.
    EXPECT_EQ(SalesStore(helper().database()).getNextQuotationNumber(), QStringLiteral("QUO-00001"));
}

} // namespace
