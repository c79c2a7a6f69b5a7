/*
 * Saves sales through two Database objects open on the same file and checks that their bill
 * numbers never collide. The tests cover saves made in turn, a save that gives up as busy after a
 * short wait, and a save on a second thread that waits for the first transaction to end. In the
 * last two, the first connection takes a number and inserts a bill inside an open transaction,
 * which holds the write lock the other one needs.
 */
#include "database/numbers/document_numbers.h"
#include "support/sales_fixture.h"

#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <thread>

namespace erp::test {
namespace {

class SaleConcurrencyTest : public SalesDatabaseTest {
protected:
    void SetUp() override
    {
        SalesDatabaseTest::SetUp();
        // A second program window (or process) on the same file.
        other = Database::open(DatabaseHelper::databaseFilePath());
    }
    void TearDown() override
    {
        // The second connection is closed before the base class tears down, so it no longer holds
        // the file open at that point.
        other.reset();
        SalesDatabaseTest::TearDown();
    }

    // A labour line needs no product, so the save works on an unprepared database. The bill is
    // paid in full, 250 of 250, so each save also writes a receipt.
    static QString saveOn(Database &database)
    {
        CustomerDocumentStore store(database);
        return store
            .saveSale(std::nullopt, walkIn(), {labourLine(QStringLiteral("Visit"), 1)}, std::nullopt, {},
                      billValues(QStringLiteral("GST"), 250.0, 250.0))
            .document.value(QStringLiteral("bill_number"))
            .toString();
    }

    std::unique_ptr<Database> other;
};

TEST_F(SaleConcurrencyTest, SavesInARowTakeDistinctNumbers)
{
    // Alternating the connections shows that the next number comes from the file: a number
    // remembered per connection would give GST-00002 twice.
    EXPECT_EQ(saveOn(*db), QStringLiteral("GST-00001"));
    EXPECT_EQ(saveOn(*other), QStringLiteral("GST-00002"));
    EXPECT_EQ(saveOn(*db), QStringLiteral("GST-00003"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(DISTINCT receipt_number) FROM customer_payments")).toLongLong(),
              3);
}

TEST_F(SaleConcurrencyTest, SaveWhileAnotherConnectionWritesFailsCleanlyThenSucceeds)
{
    // The lock is held by this same thread, so waiting longer could not help: the transaction
    // cannot end until saveOn returns. The short timeout just keeps the test quick.
    other->setBusyTimeout(50);
    db->transaction([&](Transaction &txn) {
        const QString held = DocumentNumbers::next(txn, DocumentSeries::gstBill);
        txn.insert(QStringLiteral("bills"), map({{"bill_number", held},
                                                 {"bill_type", QStringLiteral("GST")},
                                                 {"bill_date", QStringLiteral("2026-04-10")}}));
        EXPECT_EQ(held, QStringLiteral("GST-00001"));
        try {
            saveOn(*other);
            ADD_FAILURE() << "the second connection saved while the first held its transaction";
        } catch (const DatabaseError &error) {
            // SQLite keeps the primary result code in the low byte of an extended one, so the mask
            // also accepts the busy variants.
            EXPECT_EQ(error.code() & 0xff, SQLITE_BUSY) << error.what();
        }
        EXPECT_FALSE(other->inTransaction());
    });
    // The one bill is the row inserted by hand above, which came without a customer or a receipt.
    EXPECT_EQ(count("bills"), 1);
    EXPECT_EQ(count("customers"), 0);
    EXPECT_EQ(count("customer_payments"), 0);
    EXPECT_EQ(saveOn(*other), QStringLiteral("GST-00002"));
}

TEST_F(SaleConcurrencyTest, SaveThatMeetsAHeldTransactionWaitsForIt)
{
    // The writer thread fills waitedNumber and failure without a lock. That holds because they are
    // read only after join().
    QString waitedNumber;
    std::exception_ptr failure;
    QString heldNumber;
    std::thread writer;
    // Joins the writer however this test leaves the scope.
    struct Join {
        std::thread &thread;
        ~Join()
        {
            // Destroying a std::thread that is still joinable ends the program. This guard is
            // declared after writer, so it is destroyed first and joins in time, and it does
            // nothing after the explicit join below.
            if (thread.joinable())
                thread.join();
        }
    } join{writer};

    db->transaction([&](Transaction &txn) {
        heldNumber = DocumentNumbers::next(txn, DocumentSeries::gstBill);
        txn.insert(QStringLiteral("bills"), map({{"bill_number", heldNumber},
                                                 {"bill_type", QStringLiteral("GST")},
                                                 {"bill_date", QStringLiteral("2026-04-10")}}));
        writer = std::thread([&] {
            // An exception that leaves a thread's function ends the program, so it is stored here
            // and thrown again on the test's own thread.
            try {
                waitedNumber = saveOn(*other);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // Hold the write lock while the other connection tries to begin.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    // The join has to stay outside the transaction. Inside, this thread would wait for a writer
    // that is itself waiting for the transaction to end.
    writer.join();
    if (failure)
        std::rethrow_exception(failure);
    EXPECT_EQ(heldNumber, QStringLiteral("GST-00001"));
    EXPECT_EQ(waitedNumber, QStringLiteral("GST-00002"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT gst_number FROM bill_counters")).toLongLong(), 2);
}

} // namespace
} // namespace erp::test
