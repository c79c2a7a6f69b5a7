#include "database/accounts/account_movement_store.h"
#include "database/accounts/money_ledger.h"
#include "database/accounts/money_ledger_check.h"
#include "database/schema/schema_migration.h"
#include "utils/money.h"

#include "database/schema/esavai_schema.h"
#include "support/customer_money_fixture.h"

#include <QTemporaryDir>

#include <functional>

using namespace erp;
using namespace erp::test;

namespace {

const QString kHeadOffice = QStringLiteral("Head Office");
const QString kAllBranches = QStringLiteral("All Branches");

QStringList differencesOf(Database &db)
{
    return db.transaction([](Transaction &txn) { return MoneyLedgerCheck::differences(txn); });
}

// Writes as another program would, with no word to the ledger.
void writeUnsettled(Database &db, const QString &sql, const QVariantList &args = {})
{
    db.transaction([&](Transaction &txn) { txn.execute(sql, args); });
}

class MoneyLedgerTest : public CustomerMoneyTest {
protected:
    void SetUp() override
    {
        CustomerMoneyTest::SetUp();
        EsavaiSchema::ensureTables(*db);
    }
    qint64 receipts(const QString &branch = kAllBranches)
    {
        AccountMovementStore store(*db);
        const AccountMovementStore::Totals totals = store.periodTotals(branch, QStringLiteral("All"), QDate());
        return totals.cashIn + totals.digitalIn - totals.cashOut - totals.digitalOut;
    }
};

// Each money table's write, made without the ledger, shows in the check as
// unsettled records and figures that differ; the ledger's settling in the
// next transaction of that connection makes them agree again. A change of a
// column no money rule reads leaves nothing to settle.
TEST_F(MoneyLedgerTest, AWriteThatSkipsTheLedgerShowsInTheCheckUntilSettled)
{
    const qint64 bill = addBill(QStringLiteral("GST-1"), customer, 1000, 400);
    addReceipt(bill, customer, 250);
    struct Case {
        const char *name;
        QString sql;
        bool moneyChanges;
    };
    const QList<Case> cases = {
        {"a receipt added",
         QStringLiteral("INSERT INTO customer_payments (receipt_number, customer_id, payment_date, branch, amount, "
                        "payment_mode) VALUES ('X-1', %1, '2026-05-04', 'Head Office', 75, 'Cash')")
             .arg(customer),
         true},
        {"a receipt's amount changed", QStringLiteral("UPDATE customer_payments SET amount = amount + 5"), true},
        {"a bill's recorded receipt changed",
         QStringLiteral("UPDATE bills SET received_amount = 900 WHERE id = %1").arg(bill), true},
        {"an expense added",
         QStringLiteral("INSERT INTO expenses (expense_date, branch, category, description, amount, payment_mode) "
                        "VALUES ('2026-05-04', 'Head Office', 'Rent', 'May', 300, 'UPI')"),
         true},
        {"a counter bill added",
         QStringLiteral("INSERT INTO esavai_bills (bill_number, bill_type, branch, bill_date, received_amount, "
                        "payment_mode, bill_status) VALUES ('ES-1', 'E-Sevai', 'Head Office', '2026-05-04', 40, "
                        "'Cash', 'ACTIVE')"),
         true},
        {"a receipt deleted", QStringLiteral("DELETE FROM customer_payments WHERE receipt_number = 'X-1'"), true},
        {"only a bill's payment status text", QStringLiteral("UPDATE bills SET payment_status = 'Partial'"), false},
        {"only a receipt's notes", QStringLiteral("UPDATE customer_payments SET notes = 'checked'"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeUnsettled(*db, c.sql);
        const QStringList unsettled = differencesOf(*db);
        EXPECT_EQ(unsettled.isEmpty(), !c.moneyChanges) << unsettled.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(MoneyLedger::needsSettling(*db), c.moneyChanges);
        db->transaction([](Transaction &txn) { MoneyLedger(txn).settle(); });
        const QStringList settled = differencesOf(*db);
        EXPECT_TRUE(settled.isEmpty()) << settled.join(QLatin1Char('\n')).toStdString();
    }
}

// Kept money that no longer matches its records (a file edited by hand, a
// fault of an earlier version) is found by the check the program runs once
// a day, and made again from the records.
TEST_F(MoneyLedgerTest, TheDailyCheckRebuildsKeptMoneyThatDrifted)
{
    const qint64 bill = addBill(QStringLiteral("GST-1"), customer, 1000, 400);
    addReceipt(bill, customer, 250);
    addReceipt(QVariant(), customer, 80, QStringLiteral("2026-05-09"));
    const qint64 right = receipts();
    const QList<std::pair<const char *, QString>> tampering = {
        {"a kept row's money", QStringLiteral("UPDATE money_movements SET in_paise = in_paise + 100")},
        {"a kept row gone", QStringLiteral("DELETE FROM money_movements WHERE id = (SELECT MIN(id) FROM "
                                           "money_movements)")},
        {"a day's total", QStringLiteral("UPDATE money_day_totals SET digital_in = digital_in + 7")},
    };
    for (const auto &[name, sql] : tampering) {
        SCOPED_TRACE(name);
        writeUnsettled(*db, sql);
        EXPECT_FALSE(MoneyLedgerCheck::checkAndRepair(*db).isEmpty());
        EXPECT_TRUE(differencesOf(*db).isEmpty());
        EXPECT_TRUE(MoneyLedgerCheck::checkAndRepair(*db).isEmpty());
        EXPECT_EQ(receipts(), right);
    }
}

// A file where a watched money table was replaced by a view (edited by
// hand, another tool) can never have every trigger: writes still go on,
// where asking for the missing triggers again and again overflowed the stack.
TEST_F(MoneyLedgerTest, AWatchedTableReplacedByAViewLeavesWritesWorking)
{
    const qint64 bill = addBill(QStringLiteral("GST-1"), customer, 1000, 400);
    writeUnsettled(*db, QStringLiteral("ALTER TABLE loans RENAME TO loans_kept"));
    writeUnsettled(*db, QStringLiteral("CREATE VIEW loans AS SELECT * FROM loans_kept"));
    const qint64 before = receipts();
    addReceipt(bill, customer, 250);
    addReceipt(QVariant(), customer, 80, QStringLiteral("2026-05-09"));
    EXPECT_EQ(receipts(), before + Money::toPaise(80)) << "the receipt on account is kept";
    const QStringList differences = differencesOf(*db);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    writeUnsettled(*db, QStringLiteral("DROP VIEW loans"));
    writeUnsettled(*db, QStringLiteral("ALTER TABLE loans_kept RENAME TO loans"));
}

// A file of the layout before the kept money is given it by the version
// step, filled from the money records it already holds.
TEST_F(MoneyLedgerTest, TheVersionStepFillsTheKeptMoneyFromTheRecordsThere)
{
    const qint64 bill = addBill(QStringLiteral("GST-1"), customer, 1000, 400);
    addReceipt(bill, customer, 250);
    addReceipt(QVariant(), customer, 80, QStringLiteral("2026-05-09"), QString(), QStringLiteral("UPI-77"));
    const qint64 right = receipts();
    const qint64 rows = db->scalar(QStringLiteral("SELECT COUNT(*) FROM money_movements")).toLongLong();
    // As the previous version left the file: none of the kept money.
    db->transaction([](Transaction &txn) {
        for (const char *table : {"money_movements", "money_day_totals", "money_ledger_pending", "money_ledger_state"})
            txn.execute(QStringLiteral("DROP TABLE ") + QLatin1String(table));
        txn.setUserVersion(57);
    });
    ASSERT_FALSE(db->tableExists(MoneyLedger::kMovements));
    db->transaction([](Transaction &txn) { SchemaMigration::runUpgradeSteps(txn, 57, 58); });
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM money_movements")).toLongLong(), rows);
    EXPECT_EQ(receipts(), right);
    EXPECT_TRUE(differencesOf(*db).isEmpty());
    // And it keeps them from then on.
    addReceipt(QVariant(), customer, 10);
    EXPECT_EQ(receipts(), right + Money::toPaise(10));
}

} // namespace
