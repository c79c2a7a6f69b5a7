/*
 * Tests how DocumentNumbers issues numbers for bills, receipts and quotations, and how a preview
 * relates to the number issued next. A bill or quotation number is one more than the larger of its
 * stored counter and the highest matching number in the table, and issuing it writes the counter
 * back. The tests set the counter and the stored rows separately, so that each source can be made
 * to win. Allocation runs inside a transaction, which lets a rollback return the number.
 */
#include "database/numbers/document_numbers.h"
#include "database/sales/sales_store.h"
#include "support/sales_fixture.h"
#include "support/test_writes.h"

#include <functional>

namespace erp::test {
namespace {

class DocumentNumbersTest : public SalesDatabaseTest {
protected:
    // Each call opens its own transaction around the given callable, so consecutive calls see the
    // counter left by the one before.
    template <typename Allocate> QString allocate(Allocate &&allocation)
    {
        return db->transaction([&](Transaction &txn) { return allocation(txn); });
    }
    // The type text is turned into a series first, so tests using this helper cover that mapping
    // as well as the numbering.
    QString nextBill(const QString &type)
    {
        return allocate(
            [&](Transaction &txn) { return DocumentNumbers::next(txn, DocumentSeriesRules::forBillType(type)); });
    }
    // The type is GST whatever the number's prefix, so a BILL- number stored here can only be kept
    // out of the GST sequence by its prefix.
    void storeBill(const QString &number)
    {
        erp::test::insert(*db, QStringLiteral("bills"),
                          map({{"bill_number", number},
                               {"bill_type", QStringLiteral("GST")},
                               {"bill_date", QStringLiteral("2026-04-01")}}));
    }
    // Updates the existing row with id 1 and creates none, so it has no effect once the counter
    // row has been deleted.
    void setGstCounter(qint64 value)
    {
        erp::test::rawUpdate(*db, QStringLiteral("UPDATE bill_counters SET gst_number = ? WHERE id = 1"), {value});
    }
    qint64 gstCounter() const
    {
        return db->scalar(QStringLiteral("SELECT gst_number FROM bill_counters WHERE id = 1")).toLongLong();
    }
};

TEST_F(DocumentNumbersTest, EmptyDatabaseStartsEverySequenceAtOne)
{
    EXPECT_EQ(nextBill(QStringLiteral("GST")), QStringLiteral("GST-00001"));
    EXPECT_EQ(nextBill(QStringLiteral("NON-GST")), QStringLiteral("BILL-00001"));
    EXPECT_EQ(allocate([](Transaction &txn) { return DocumentNumbers::next(txn, DocumentSeries::receipt); }),
              QStringLiteral("REC-00001"));
    EXPECT_EQ(allocate([](Transaction &txn) { return DocumentNumbers::next(txn, DocumentSeries::quotation); }),
              QStringLiteral("QUO-00001"));

    // The GST and non-GST sequences are separate counters.
    EXPECT_EQ(nextBill(QStringLiteral("GST")), QStringLiteral("GST-00002"));
    // A null type falls to the plain series, whose first number was taken by the "NON-GST" call
    // above.
    EXPECT_EQ(nextBill(QString()), QStringLiteral("BILL-00002"));
}

TEST_F(DocumentNumbersTest, OnlyTheExactTypeGstTakesAGstNumber)
{
    // Neither letter case nor surrounding spaces are normalised. Only the prefix is checked, since
    // the sequence climbs with each pass of the loop.
    for (const QString &type : {QStringLiteral("gst"), QStringLiteral(" GST"), QStringLiteral("BILL")})
        EXPECT_TRUE(nextBill(type).startsWith(QStringLiteral("BILL-"))) << type.toStdString();
}

TEST_F(DocumentNumbersTest, BillNumberNeverFallsBelowAStoredNumber)
{
    struct Case {
        qint64 counter;
        QStringList stored;
        const char *expected;
    };
    // In the first case the stored 10 beats the counter 3 and gives 11; in the second the counter
    // 20 beats the stored 10 and gives 21.
    const QList<Case> cases{
        {3, {QStringLiteral("GST-00010")}, "GST-00011"},
        {20, {QStringLiteral("GST-00010")}, "GST-00021"},
        // Leading digits after the dash count.
        {0, {QStringLiteral("GST-12A")}, "GST-00013"},
        // Other prefixes do not.
        {0, {QStringLiteral("BILL-00040"), QStringLiteral("GSTX-00050")}, "GST-00001"},
    };
    // Read through the sequence index, and the same without it (a file this
    // version has not opened yet).
    for (const bool indexed : {true, false}) {
        // The indexed pass has to run first, because the index is dropped here and not created
        // again.
        if (!indexed)
            erp::test::execute(*db, QStringLiteral("DROP INDEX idx_bills_gst_sequence"));
        for (const Case &c : cases) {
            // Both sources are reset for each case. Otherwise GST-12A and the counter 13 left by
            // the third case would make the fourth give GST-00014 instead of GST-00001.
            erp::test::execute(*db, QStringLiteral("DELETE FROM bills"));
            setGstCounter(c.counter);
            for (const QString &number : c.stored)
                storeBill(number);
            const QString next = nextBill(QStringLiteral("GST"));
            EXPECT_EQ(next, QString::fromUtf8(c.expected)) << c.counter << (indexed ? " indexed" : " plain");
            // mid(4) skips "GST-", so "GST-00011" becomes 11. The counter must hold the issued
            // number even when a stored bill, not the counter, decided it.
            EXPECT_EQ(gstCounter(), next.mid(4).toLongLong()) << "counter stores the issued sequence";
        }
    }
}

TEST_F(DocumentNumbersTest, SequencesPastFiveDigitsGrowAndAreNeverCut)
{
    // Five digits is a minimum width, not a limit: 99999 plus one is written out in full as
    // 100000.
    setGstCounter(99999);
    EXPECT_EQ(nextBill(QStringLiteral("GST")), QStringLiteral("GST-100000"));
    // The stored bill and the counter now both stand at 100000, so a six-digit number is read back
    // from the table as well.
    storeBill(QStringLiteral("GST-100000"));
    EXPECT_EQ(nextBill(QStringLiteral("GST")), QStringLiteral("GST-100001"));

    // The quotation series must widen in the same way.
    erp::test::rawUpdate(*db, QStringLiteral("UPDATE quotation_counters SET quotation_number = 123456 WHERE id = 1"));
    EXPECT_EQ(allocate([](Transaction &txn) { return DocumentNumbers::next(txn, DocumentSeries::quotation); }),
              QStringLiteral("QUO-123457"));
}

TEST_F(DocumentNumbersTest, AllocationInsideARolledBackTransactionIsNotConsumed)
{
    setGstCounter(7);
    EXPECT_THROW(db->transaction([](Transaction &txn) {
        // Takes 8 and discards it. The rollback puts the counter back to 7, so the next real
        // allocation issues 8 and leaves no gap.
        DocumentNumbers::next(txn, DocumentSeries::gstBill);
        throw StateError(QStringLiteral("abandoned"));
    }),
                 StateError);
    EXPECT_EQ(gstCounter(), 7);
    EXPECT_EQ(nextBill(QStringLiteral("GST")), QStringLiteral("GST-00008"));
}

TEST_F(DocumentNumbersTest, ReceiptNumberFollowsTheLargerOfIdsAndNumbers)
{
    const qint64 customer = addCustomer(QStringLiteral("Asha"), QStringLiteral("9876500000"));
    // Id and receipt number are given separately so that either one can be the larger.
    auto receipt = [&](qint64 id, const QString &number) {
        erp::test::insert(*db, QStringLiteral("customer_payments"),
                          map({{"id", id},
                               {"receipt_number", number},
                               {"customer_id", customer},
                               {"payment_date", QStringLiteral("2026-04-01")},
                               {"amount", 10.0}}));
    };
    receipt(12, QStringLiteral("REC-00012"));
    receipt(57, QStringLiteral("MANUAL-7"));
    auto next = [&] {
        return allocate([](Transaction &txn) { return DocumentNumbers::next(txn, DocumentSeries::receipt); });
    };
    // The ids reach 57 while the highest REC- number is 12, so the id decides and gives 58.
    // MANUAL-7 adds nothing through its number, but its row's id still counts.
    EXPECT_EQ(next(), QStringLiteral("REC-00058"));
    receipt(58, QStringLiteral("REC-00300"));
    // Now the number 300 is above the highest id, 58, so the number decides.
    EXPECT_EQ(next(), QStringLiteral("REC-00301"));
}

// Stricter than the bill rule: GST-12A counts as 12 there, while a quotation number with anything
// after its digits is ignored.
TEST_F(DocumentNumbersTest, QuotationNumberCountsOnlyWholeQuoNumbers)
{
    auto quotation = [&](const QString &number) {
        erp::test::insert(*db, QStringLiteral("quotations"),
                          map({{"quotation_number", number}, {"quotation_date", QStringLiteral("2026-04-01")}}));
    };
    auto next = [&] {
        return allocate([](Transaction &txn) { return DocumentNumbers::next(txn, DocumentSeries::quotation); });
    };
    quotation(QStringLiteral("QUO-7"));
    quotation(QStringLiteral("Q-100"));
    quotation(QStringLiteral("QUO-00900X"));
    // Only QUO-7 counts, padded or not. Q-100 has another prefix and QUO-00900X ends in a letter,
    // so the result is 7 plus one.
    EXPECT_EQ(next(), QStringLiteral("QUO-00008"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT quotation_number FROM quotation_counters WHERE id = 1")).toLongLong(),
              8);
    // QUO-00008 was never stored as a quotation, so this step relies on the counter alone.
    EXPECT_EQ(next(), QStringLiteral("QUO-00009"));
}

TEST_F(DocumentNumbersTest, APreviewNamesTheNumberTheNextAllocationTakesAndWritesNothing)
{
    // Pairs a read-only preview with the allocation that must yield the same number.
    struct Kind {
        const char *name;
        std::function<QString()> preview;
        std::function<QString()> allocate;
    };
    // Each kind uses a different sequence, so allocating for one does not change what the next
    // should show. The quotation preview goes through SalesStore, which ties that method to the
    // same rule.
    const QList<Kind> kinds{
        {"GST bill", [this] { return DocumentNumbers::peek(*db, DocumentSeries::gstBill); },
         [this] { return nextBill(QStringLiteral("GST")); }},
        {"plain bill", [this] { return DocumentNumbers::peek(*db, DocumentSeries::plainBill); },
         [this] { return nextBill(QStringLiteral("NON_GST")); }},
        {"quotation", [this] { return SalesStore(*db).getNextQuotationNumber(); },
         [this] {
             return allocate([](Transaction &txn) { return DocumentNumbers::next(txn, DocumentSeries::quotation); });
         }},
    };
    struct FileState {
        const char *name;
        QString setup;
    };
    // The states build on each other, as nothing is cleared between them. For GST bills the first
    // gives 166252, with the cancelled bill counted; the second gives 200001 from the counter; the
    // third gives 166252 again, because the bills remain after the counters are deleted.
    const QList<FileState> states{
        {"numbers in use above the counters",
         QStringLiteral("INSERT INTO bills (bill_number, bill_type, bill_date, bill_status) VALUES "
                        "('GST-166251', 'GST', '2026-04-01', 'CANCELLED'), ('BILL-00420', 'NON_GST', '2026-04-01', "
                        "'ACTIVE'); INSERT INTO quotations (quotation_number, quotation_date) VALUES "
                        "('QUO-00075', '2026-04-01')")},
        {"counters above the numbers in use",
         QStringLiteral("UPDATE bill_counters SET gst_number = 200000, non_gst_number = 500; "
                        "UPDATE quotation_counters SET quotation_number = 90")},
        {"no counter rows", QStringLiteral("DELETE FROM bill_counters; DELETE FROM quotation_counters")},
    };
    // Returns one row per existing counter row, with NULL filling the column that quotations lack.
    // A preview that created a missing counter row would therefore show up as a difference, not
    // just one that changed a value.
    const auto counters = [this] {
        return db->rawQuery(QStringLiteral("SELECT 'bill', gst_number, non_gst_number FROM bill_counters "
                                           "UNION ALL SELECT 'quotation', quotation_number, NULL FROM "
                                           "quotation_counters"));
    };
    for (const FileState &state : states) {
        // Each setup holds several statements run one by one, so "; " must not occur inside a
        // statement.
        for (const QString &statement : state.setup.split(QStringLiteral("; ")))
            erp::test::execute(*db, statement);
        for (const Kind &kind : kinds) {
            SCOPED_TRACE(std::string(state.name) + ", " + kind.name);
            // Taken afresh for each kind, because the previous kind's allocation has already
            // changed the counters.
            const Rows before = counters();
            const QString shown = kind.preview();
            EXPECT_EQ(counters(), before) << "a preview stores nothing";
            EXPECT_EQ(kind.preview(), shown) << "and so reads the same again";
            // Allocation comes last since it writes the counter; any preview after it would name
            // the following number.
            EXPECT_EQ(kind.allocate(), shown);
        }
    }
}

TEST_F(DocumentNumbersTest, MissingCounterRowsAreCreated)
{
    erp::test::execute(*db, QStringLiteral("DELETE FROM bill_counters"));
    erp::test::execute(*db, QStringLiteral("DELETE FROM quotation_counters"));
    // "BILL" is not the exact type GST, so it draws on the plain sequence.
    EXPECT_EQ(nextBill(QStringLiteral("BILL")), QStringLiteral("BILL-00001"));
    EXPECT_EQ(allocate([](Transaction &txn) { return DocumentNumbers::next(txn, DocumentSeries::quotation); }),
              QStringLiteral("QUO-00001"));
    // Reading 1 back shows that the row was recreated under id 1 with the issued number in it, not
    // merely treated as zero.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT non_gst_number FROM bill_counters WHERE id = 1")).toLongLong(), 1);
}

} // namespace
} // namespace erp::test
