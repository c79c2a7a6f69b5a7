/*
 * Gives tests their SQLite databases and checks what is in them. The shared connection comes from
 * DatabaseHelper and has its customer due total read before it is handed out, while a file of the
 * test's own is opened directly and skips that read. The checks report through GoogleTest
 * expectations, which mark the test failed but let it run on.
 */
#include "database_fixtures.h"

#include "database/customers/party_balance_check.h"
#include "database/dashboard/dashboard_figures_store.h"
#include "database/database_helper.h"
#include "database/schema/core_schema.h"
#include "database/schema/schema_migration.h"
#include "models/customers/customer_due_total.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace erp::test {

void prepareLikeTheProgram(Database &db)
{
    // The total itself is dropped; the read is made for what it sets up on this connection, so it
    // must come before the test's writes.
    DashboardFiguresStore(db).getCustomerDueTotal();
}

Database &programDatabase()
{
    Database &db = DatabaseHelper::instance().database();
    prepareLikeTheProgram(db);
    return db;
}

void expectKeptFiguresAgree(const SqlReader &db)
{
    const QStringList differences = PartyBalanceCheck::differences(db);
    EXPECT_TRUE(differences.isEmpty()) << "Kept party balances differ from a recount:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();
}

void expectProgramFiguresAgree()
{
    DatabaseHelper &helper = DatabaseHelper::instance();
    // A closed database or one under maintenance is passed over without a failure.
    if (!helper.isOpen() || helper.isUnderMaintenance())
        return;
    expectKeptFiguresAgree(helper.database());
}

std::unique_ptr<Database> openFile(const QString &path)
{
    return Database::open(path);
}

void buildVersionFile(const QString &path, int version)
{
    auto db = Database::open(path);
    db->transaction([&](Transaction &txn) {
        txn.execute(QStringLiteral("PRAGMA application_id = %1").arg(DatabaseHelper::kApplicationId));
        txn.execute(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
                                   "mobile TEXT NOT NULL, address TEXT, email TEXT, gst TEXT)"));
        CoreSchema::createProductsTableV2IfMissing(txn);
        CoreSchema::createBillsTableV3IfMissing(txn);
        CoreSchema::createBillItemsTableV3IfMissing(txn);
        // Version 1 is the layout created above and runs no steps; a higher version starts from
        // that layout.
        if (version > 1)
            SchemaMigration::runUpgradeSteps(txn, 1, version);
        // Inserted after the steps, so none of them converts this row. Name and mobile are the
        // columns the first layout declares NOT NULL without a default.
        txn.insert(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Arun Traders")},
                                                 {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
        txn.setUserVersion(version);
    });
    db->close();
}

QString schemaFingerprint(const SqlReader &db)
{
    QStringList lines;
    // The fixed order makes two fingerprints comparable as plain text. Temporary triggers are not
    // listed in sqlite_master, so a prepared connection adds no lines for them.
    const Rows objects =
        db.rawQuery(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
    for (const Row &object : objects) {
        lines << object.value(QStringLiteral("type")).toString() + QLatin1Char(' ') +
                     object.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
                     object.value(QStringLiteral("sql")).toString();
        // Only the number of rows is taken, so an edited value leaves the fingerprint unchanged.
        if (object.value(QStringLiteral("type")).toString() == QLatin1String("table")) {
            const QString table = object.value(QStringLiteral("name")).toString();
            lines << QStringLiteral("  rows=") +
                         db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + SqlReader::quoteIdentifier(table))
                             .toString();
        }
    }
    lines << QStringLiteral("user_version=%1").arg(db.userVersion());
    return lines.join(QLatin1Char('\n'));
}

} // namespace erp::test
