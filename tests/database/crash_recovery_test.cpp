// A process killed at random moments while it posts bills or restores a
// backup never leaves books that do not open or a bill half written.
#include "backup_fixture.h"
#include "database/sales/customer_document_store.h"
#include "support/child_process.h"
#include "support/test_writes.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

namespace erp::test {
namespace {

// Kept large because each bill takes one unit. The expected stock is worked out from it: 40 bills
// must leave 999960.
constexpr qint64 kStartingStock = 1000000;

// Lets a row be written as a brace list with plain string keys. A repeated key keeps its last
// value, because insert replaces.
QVariantMap values(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    QVariantMap result;
    for (const auto &[key, value] : entries)
        result.insert(QString::fromUtf8(key), value);
    return result;
}

// Posts bills (a product line, a labour line, money paid) until it is killed.
int postBillsUntilKilled()
{
    // The books are opened before the ready file is made, so a parent that waits for that file
    // kills the child only after the opening is done.
    Database &db = DatabaseHelper::instance().database();
    const qint64 productId =
        db.scalar(QStringLiteral("SELECT id FROM products WHERE name = 'Crash Camera'")).toLongLong();
    QFile ready(qEnvironmentVariable("ERP_TEST_READY"));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    const QString committed = qEnvironmentVariable("ERP_TEST_COMMITTED");
    for (bool first = true;; first = false) {
        // A second pass is reached only when saveSale has returned, so by then a bill is
        // committed. The exists check means the marker is made once, not on every pass.
        if (!first && !committed.isEmpty() && !QFileInfo::exists(committed)) {
            QFile marker(committed);
            marker.open(QIODevice::WriteOnly);
        }
        CustomerDocumentStore store(db);
        // The amounts agree: 100 for the product plus 50 for labour is 150, all of it paid. That
        // is why the parent expects two lines, one receipt and, as labour moves no stock, one
        // stock movement for each bill.
        store.saveSale(
            std::nullopt,
            Customer(QStringLiteral("Crash Customer"), QStringLiteral("9876543210"), QString(), QString(), QString()),
            {values({{"product_id", productId},
                     {"product_name", QStringLiteral("Crash Camera")},
                     {"item_type", QStringLiteral("Product")},
                     {"quantity", 1},
                     {"rate", 100.0},
                     {"total", 100.0}}),
             values({{"product_name", QStringLiteral("Fitting")},
                     {"item_type", QStringLiteral("Service")},
                     {"quantity", 1},
                     {"rate", 50.0},
                     {"total", 50.0}})},
            std::nullopt, {},
            values({{"bill_type", QStringLiteral("BILL")},
                    {"bill_date", QStringLiteral("2026-04-10")},
                    {"subtotal", 150.0},
                    {"grand_total", 150.0},
                    {"advance_paid", 150.0}}));
    }
}
// Initialising this constant registers the role when the program starts, so a child can look it up
// by name. The name must match the one given to killAtRandom.
const bool kPostingRole = ChildProcess::addRole("post-bills-until-killed", postBillsUntilKilled);

// Restores the two backups in turn until it is killed.
int restoreUntilKilled()
{
    // The parent joins the paths with the same separator, so neither path may contain it.
    const QStringList backups = qEnvironmentVariable("ERP_TEST_BACKUPS").split(QLatin1Char('|'));
    DatabaseHelper::instance().database();
    QFile ready(qEnvironmentVariable("ERP_TEST_READY"));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    // With two backups the index runs 0, 1, 0, 1, so each restore replaces the books with the
    // other set.
    for (int i = 0;; ++i)
        DatabaseHelper::instance().restoreDatabase(backups.at(i % backups.size()));
}
const bool kRestoreRole = ChildProcess::addRole("restore-until-killed", restoreUntilKilled);

// An unset, non-numeric, zero or negative setting falls back to 6. Trials 0 to 5 then meet each
// remainder of three twice, which killAtRandom uses to choose its moment.
int trialCount()
{
    bool ok = false;
    const int configured = qEnvironmentVariableIntValue("ERP_CRASH_TRIALS", &ok);
    return ok && configured > 0 ? configured : 6;
}

class CrashRecoveryTest : public BackupTest {
protected:
    // Starts the role, kills it after a random time (sometimes while it still
    // opens the file) and opens the books again through the program.
    // With `afterACommit`, every third trial is killed only after the child
    // says a bill is committed, so some kills land among committed bills
    // however slowly a loaded machine runs the child.
    void killAtRandom(const QString &role, const QMap<QByteArray, QByteArray> &environment, int trial,
                      bool afterACommit = false)
    {
        // The parent closes its own connection so that it does not hold the books while the child
        // works on them. db() opens them again after the kill.
        helper().closeDatabase();
        // The trial number gives each run new marker files. A marker left by an earlier trial
        // would end the wait at once.
        const QString ready = testHome() + QStringLiteral("/ready-%1").arg(trial);
        const QString committed = testHome() + QStringLiteral("/committed-%1").arg(trial);
        QMap<QByteArray, QByteArray> variables = environment;
        variables.insert("ERP_TEST_READY", ready.toUtf8());
        variables.insert("ERP_TEST_COMMITTED", committed.toUtf8());
        ChildProcess child(role, testHome(), variables);
        ASSERT_TRUE(child.started());
        // Trials 0 and 3 wait for nothing and may hit the opening itself. Trials 2 and 5 wait for
        // the ready file, and trials 1 and 4 wait for a committed bill, or for the ready file when
        // `afterACommit` is off.
        if (afterACommit && trial % 3 == 1) {
            ASSERT_TRUE(waitForFile(committed, 60000));
        } else if (trial % 3 != 0) {
            ASSERT_TRUE(waitForFile(ready, 60000));
        }
        // The upper bound is excluded, so the pause is 1 to 249 milliseconds.
        QThread::msleep(QRandomGenerator::global()->bounded(1, 250));
        child.kill();

        // This first access after the kill reopens the books, so whatever opening does to recover
        // them happens here. The trial is named in the message because the callers set their trace
        // only after this function returns.
        ASSERT_NO_THROW(db()) << "trial " << trial;
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    qint64 scalarOf(const QString &sql) { return db().scalar(sql).toLongLong(); }
};

// The books are not reset between trials, so bills pile up and every check also covers those left
// by earlier kills.
TEST_F(CrashRecoveryTest, KilledWhilePostingBillsEveryCommittedBillIsWhole)
{
    // The product must exist before the first child starts, since the child finds its id by this
    // name.
    erp::test::insert(db(), QStringLiteral("products"),
                      {{QStringLiteral("name"), QStringLiteral("Crash Camera")},
                       {QStringLiteral("stock"), kStartingStock},
                       {QStringLiteral("purchase_price"), 80.0},
                       {QStringLiteral("sale_price"), 100.0}});
    const int trials = trialCount();
    for (int trial = 0; trial < trials; ++trial) {
        killAtRandom(QStringLiteral("post-bills-until-killed"), {}, trial, true);
        SCOPED_TRACE(trial);
        const qint64 bills = scalarOf(QStringLiteral("SELECT COUNT(*) FROM bills"));
        // Each bill has its two lines, one receipt and one stock movement.
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT COUNT(*) FROM bills b WHERE "
                                          "(SELECT COUNT(*) FROM bill_items i WHERE i.bill_id = b.id) = 2 AND "
                                          "(SELECT COUNT(*) FROM customer_payments p WHERE p.bill_id = b.id) = 1 AND "
                                          "(SELECT COUNT(*) FROM stock_history s WHERE s.reference_id = b.id "
                                          "AND s.reference_type = 'SALES_BILL') = 1")),
                  bills);
        // The query above starts from bills, so it cannot see lines or receipts whose bill is
        // gone. These totals can: 10 bills allow exactly 20 lines and 10 receipts.
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT COUNT(*) FROM bill_items")), 2 * bills);
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT COUNT(*) FROM customer_payments")), bills);
        // Each trial starts a new child on the same books, so numbering must carry on from what is
        // stored without using a number twice.
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT COUNT(DISTINCT bill_number) FROM bills")), bills);
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT COUNT(DISTINCT receipt_number) FROM customer_payments")), bills);
        EXPECT_EQ(scalarOf(QStringLiteral("SELECT stock FROM products WHERE name = 'Crash Camera'")),
                  kStartingStock - bills);
    }
    // The kills did land among committed bills, not only before the first.
    EXPECT_GT(scalarOf(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);
}

TEST_F(CrashRecoveryTest, KilledWhileRestoringTheBooksAreWhollyOneOrTheOther)
{
    // The two books share no customer name, so a mixture such as First Book beside Second Book A
    // matches neither list. The second backup is also what the live books hold at the start, so a
    // kill before any restore has finished still passes.
    addCustomer(QStringLiteral("First Book"));
    const QString first = helper().backupDatabase();
    erp::test::execute(db(), QStringLiteral("DELETE FROM customers"));
    addCustomer(QStringLiteral("Second Book A"));
    addCustomer(QStringLiteral("Second Book B"));
    const QString second = helper().backupDatabase();
    const QList<QStringList> wholeBooks = {{QStringLiteral("First Book")},
                                           {QStringLiteral("Second Book A"), QStringLiteral("Second Book B")}};

    QMap<QByteArray, QByteArray> backups;
    backups.insert("ERP_TEST_BACKUPS", (first + QLatin1Char('|') + second).toUtf8());
    const int trials = trialCount();
    for (int trial = 0; trial < trials; ++trial) {
        // `afterACommit` stays off because the restoring role never makes the committed marker,
        // and waiting for it would fail the trial.
        killAtRandom(QStringLiteral("restore-until-killed"), backups, trial);
        SCOPED_TRACE(trial);
        EXPECT_TRUE(wholeBooks.contains(customerNames())) << customerNames().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA user_version")).toInt(), DatabaseHelper::kSchemaVersion);
        // No pending copy outlives the open that follows the kill.
        for (const QString &name : namesIn(QFileInfo(livePath()).absolutePath()))
            EXPECT_FALSE(name.contains(QStringLiteral(".restore_pending_"))) << name.toStdString();
    }
}

} // namespace
} // namespace erp::test
