#include "support/database_fixtures.h"
#include "support/test_writes.h"

#include "database/customers/party_balance_check.h"
#include "database/schema/core_schema.h"
#include "database/schema/schema_creation.h"
#include "database/schema/schema_migration.h"
#include "database/schema/schema_open_pass.h"

#include "database/database_helper.h"
#include "database/sqlite/database.h"
#include "support/test_environment.h"
#include "utils/erp_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace erp;

namespace {

class DatabaseOpenTest : public ::testing::Test {
protected:
    void TearDown() override { DatabaseHelper::instance().closeDatabase(); }

    static QString livePath() { return DatabaseHelper::databaseFilePath(); }

    static QStringList tableNames(const SqlReader &db)
    {
        QStringList names;
        for (const Row &row : db.rawQuery(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
            names << row.value(QStringLiteral("name")).toString();
        return names;
    }

    // Table -> columns of a freshly created file, the layout every open must reach.
    static QMap<QString, QStringList> freshLayout()
    {
        const QString path = erp::test::testHome() + QStringLiteral("/reference.db");
        QMap<QString, QStringList> layout;
        {
            auto db = Database::open(path);
            db->transaction([](Transaction &txn) {
                SchemaCreation::createDB(txn, DatabaseHelper::kSchemaVersion);
                txn.setUserVersion(DatabaseHelper::kSchemaVersion);
            });
            SchemaOpenPass::ensureSchemaOnOpen(*db);
            for (const QString &table : tableNames(*db))
                layout.insert(table, db->tableColumns(table));
        }
        QFile::remove(path);
        return layout;
    }
};

TEST_F(DatabaseOpenTest, NewFileIsCreatedAtCurrentVersionWithSeedRows)
{
    Database &db = DatabaseHelper::instance().database();
    EXPECT_TRUE(QFileInfo::exists(livePath()));
    EXPECT_TRUE(livePath().endsWith(QStringLiteral("/client_company/brivane_erp_ostrel_server.db")));
    EXPECT_EQ(db.applicationId(), 1112692303);
    EXPECT_EQ(db.userVersion(), DatabaseHelper::kSchemaVersion);

    const QStringList tables = tableNames(db);
    for (const char *table : {"customers",
                              "products",
                              "bills",
                              "bill_items",
                              "bill_counters",
                              "customer_payments",
                              "payment_settlement_audit",
                              "payment_settings",
                              "financial_years",
                              "product_serials",
                              "quotations",
                              "quotation_items",
                              "quotation_counters",
                              "suppliers",
                              "purchase_bills",
                              "purchase_items",
                              "purchase_counters",
                              "stock_history",
                              "supplier_payments",
                              "service_job_cards",
                              "service_job_card_parts",
                              "service_job_card_labour",
                              "crm_leads",
                              "crm_lead_followups",
                              "crm_lead_site_visits",
                              "crm_lead_conversion_history",
                              "staff_members",
                              "expenses",
                              "loans",
                              "loan_payments",
                              "monthly_requirement_plans",
                              "account_journal",
                              "app_users",
                              "app_user_permissions",
                              "app_login_history",
                              "app_security_audit",
                              "company_profile",
                              "company_branches",
                              "purchase_orders",
                              "purchase_order_items",
                              "service_job_card_credentials"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(table))) << table;

    const Rows counters = db.rawQuery(QStringLiteral("SELECT id, gst_number, non_gst_number FROM bill_counters"));
    ASSERT_EQ(counters.size(), 1);
    EXPECT_EQ(counters[0].value(QStringLiteral("id")).toLongLong(), 1);
    EXPECT_EQ(counters[0].value(QStringLiteral("gst_number")).toLongLong(), 0);
    EXPECT_EQ(counters[0].value(QStringLiteral("non_gst_number")).toLongLong(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM payment_settings")).toInt(), 1);

    const Rows admins = db.rawQuery(QStringLiteral("SELECT * FROM app_users"));
    ASSERT_EQ(admins.size(), 1);
    EXPECT_EQ(admins[0].value(QStringLiteral("username")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(admins[0].value(QStringLiteral("role")).toString(), QStringLiteral("MD"));
    EXPECT_EQ(admins[0].value(QStringLiteral("must_change_password")).toInt(), 1);
    // No built-in password: the account cannot be signed in to until first run sets one.
    EXPECT_TRUE(admins[0].value(QStringLiteral("password_hash")).toString().isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM app_user_permissions WHERE user_id = ? AND allowed = 1"),
                        {admins[0].value(QStringLiteral("id"))})
                  .toInt(),
              18);

    // The open-time pass appends to a new file the bill columns its creation lacks.
    const QStringList billItems = db.tableColumns(QStringLiteral("bill_items"));
    EXPECT_TRUE(billItems.contains(QStringLiteral("item_type")));
    EXPECT_TRUE(db.tableColumns(QStringLiteral("bills")).contains(QStringLiteral("financial_year")));
}

TEST_F(DatabaseOpenTest, ReopeningAnUpToDateFileChangesNothing)
{
    QString before;
    {
        Database &db = DatabaseHelper::instance().database();
        before = erp::test::schemaFingerprint(db);
    }
    DatabaseHelper::instance().closeDatabase();
    Database &again = DatabaseHelper::instance().database();
    EXPECT_EQ(erp::test::schemaFingerprint(again), before);
}

TEST_F(DatabaseOpenTest, CallersShareOneOpenHandle)
{
    Database &first = DatabaseHelper::instance().database();
    Database &second = DatabaseHelper::instance().database();
    EXPECT_EQ(&first, &second);
}

TEST_F(DatabaseOpenTest, OlderFilesAreMigratedToTheCurrentLayout)
{
    const QMap<QString, QStringList> expected = freshLayout();
    for (int version : {1, 2, 6, 7, 15, 22, 30, 40, 45, 50, 55, 56, 58, 59}) {
        SCOPED_TRACE(version);
        DatabaseHelper::instance().closeDatabase();
        QFile::remove(livePath());
        erp::test::buildVersionFile(livePath(), version);

        Database &db = DatabaseHelper::instance().database();
        EXPECT_EQ(db.userVersion(), DatabaseHelper::kSchemaVersion);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM customers")).toString(), QStringLiteral("Arun Traders"));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QStringList columns = db.tableColumns(it.key());
            // Column order may differ (additions are appended); every column must be there.
            for (const QString &column : it.value()) {
                if (it.key() == QLatin1String("customers") && column == QLatin1String("balance_type"))
                    continue; // older files keep opening_balance_type instead
                EXPECT_TRUE(columns.contains(column)) << it.key().toStdString() << "." << column.toStdString();
            }
        }
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM app_users")).toInt(), 1);
        EXPECT_EQ(PartyBalanceCheck::differences(db), QStringList());

        // A second open of the migrated file changes nothing more.
        const QString migrated = erp::test::schemaFingerprint(db);
        DatabaseHelper::instance().closeDatabase();
        EXPECT_EQ(erp::test::schemaFingerprint(DatabaseHelper::instance().database()), migrated);
    }
}

// Columns a file of an older version may lack because the open-time pass,
// not a version step, brought them in: that program's own files never held
// them before it ran.
const struct {
    const char *table;
    const char *column;
} kColumnsThePassAdds[] = {
    {"suppliers", "credit_days"},         {"purchase_bills", "credit_days"}, {"purchase_bills", "bill_status"},
    {"customer_payments", "bill_id"},     {"bills", "advance_paid"},         {"bills", "received_amount"},
    {"bills", "balance_amount"},          {"bills", "bill_status"},          {"bills", "payment_status"},
    {"bills", "financial_year"},          {"bills", "service_job_card_id"},  {"service_job_cards", "advance_amount"},
    {"service_job_cards", "customer_id"},
};

void dropColumnsThePassAdds(Database &db)
{
    db.transaction([&](Transaction &txn) {
        for (const auto &drop : kColumnsThePassAdds) {
            const QString table = QString::fromLatin1(drop.table);
            const QString column = QString::fromLatin1(drop.column);
            if (!txn.tableExists(table) || !txn.columnSet(table).contains(column))
                continue;
            // Whatever names the column goes first; the open makes it again.
            const Rows users = txn.rawQuery(
                QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('index', 'trigger', 'view') AND "
                               "sql LIKE ?"),
                {QLatin1Char('%') + column + QLatin1Char('%')});
            for (const Row &user : users)
                txn.execute(QStringLiteral("DROP %1 IF EXISTS %2")
                                .arg(user.value(QStringLiteral("type")).toString().toUpper(),
                                     SqlReader::quoteIdentifier(user.value(QStringLiteral("name")).toString())));
            txn.execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                            .arg(SqlReader::quoteIdentifier(table), SqlReader::quoteIdentifier(column)));
        }
    });
}

TEST_F(DatabaseOpenTest, OlderFilesWithoutTheColumnsThePassAddsAreUpgraded)
{
    // The first layout, the versions before and after the kept figures came
    // in, and the last before this one.
    for (int version : {1, 7, 22, 43, 50, 55, 56, 57, 58, 60, DatabaseHelper::kSchemaVersion - 1}) {
        SCOPED_TRACE(version);
        DatabaseHelper::instance().closeDatabase();
        QFile::remove(livePath());
        erp::test::buildVersionFile(livePath(), version);
        {
            auto old = erp::test::openFile(livePath());
            dropColumnsThePassAdds(*old);
            ASSERT_EQ(old->userVersion(), version);
        }
        try {
            Database &db = DatabaseHelper::instance().database();
            EXPECT_EQ(db.userVersion(), DatabaseHelper::kSchemaVersion);
            for (const auto &added : kColumnsThePassAdds) {
                EXPECT_TRUE(db.columnSet(QString::fromLatin1(added.table)).contains(QString::fromLatin1(added.column)))
                    << added.table << "." << added.column;
            }
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM customers")).toString(),
                      QStringLiteral("Arun Traders"));
            EXPECT_EQ(PartyBalanceCheck::differences(db), QStringList());
        } catch (const ErpError &error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST_F(DatabaseOpenTest, UpgradeFromSevenLeavesPaymentSettingsEmpty)
{
    erp::test::buildVersionFile(livePath(), 7);
    Database &db = DatabaseHelper::instance().database();
    EXPECT_TRUE(db.tableExists(QStringLiteral("payment_settings")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM payment_settings")).toInt(), 0);
    const QStringList bills = db.tableColumns(QStringLiteral("bills"));
    for (const char *column : {"advance_paid", "balance_amount", "discount"})
        EXPECT_TRUE(bills.contains(QString::fromLatin1(column))) << column;
}

TEST_F(DatabaseOpenTest, UpgradeRestoresLoanModuleOfMdUsers)
{
    erp::test::buildVersionFile(livePath(), 45);
    {
        auto db = erp::test::openFile(livePath());
        const QVariant adminId = db->scalar(QStringLiteral("SELECT id FROM app_users WHERE username = 'admin'"));
        ASSERT_TRUE(adminId.isValid());
        erp::test::execute(
            *db,
            QStringLiteral("UPDATE app_user_permissions SET allowed = 0 WHERE user_id = ? AND module_key = 'loan'"),
            {adminId});
    }
    Database &db = DatabaseHelper::instance().database();
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT allowed FROM app_user_permissions p JOIN app_users u ON u.id = p.user_id "
                                 "WHERE u.username = 'admin' AND p.module_key = 'loan'"))
            .toInt(),
        1);
}

TEST_F(DatabaseOpenTest, UpgradeGivesOlderBillLinesTheirItemType)
{
    // Files up to this version may lack the column; the step after it adds it.
    const int lastVersionWithoutItemTypeStep = 63;
    erp::test::buildVersionFile(livePath(), lastVersionWithoutItemTypeStep);
    auto db = erp::test::openFile(livePath());
    // Building the file runs the open-time pass, which adds the column; a
    // file an older program left has none.
    if (db->columnSet(QStringLiteral("bill_items")).contains(QStringLiteral("item_type")))
        erp::test::execute(*db, QStringLiteral("ALTER TABLE bill_items DROP COLUMN item_type"));
    ASSERT_FALSE(db->columnSet(QStringLiteral("bill_items")).contains(QStringLiteral("item_type")));
    erp::test::execute(*db, QStringLiteral("INSERT INTO bills (id, bill_number, bill_type, bill_date) "
                                           "VALUES (1, 'GST-0001', 'GST', '2024-01-05')"));
    erp::test::execute(*db, QStringLiteral("INSERT INTO bill_items (bill_id, product_name, quantity, rate, total) "
                                           "VALUES (1, 'Camera', 1, 100, 100)"));

    db->transaction([&](Transaction &txn) {
        SchemaMigration::runUpgradeSteps(txn, lastVersionWithoutItemTypeStep, DatabaseHelper::kSchemaVersion);
    });
    // A line written before the column was a product line.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT item_type FROM bill_items")).toString(), QStringLiteral("Product"));
}

TEST_F(DatabaseOpenTest, SerialBackfillTrimsAndSkipsDuplicates)
{
    erp::test::buildVersionFile(livePath(), 22);
    {
        auto db = erp::test::openFile(livePath());
        erp::test::execute(*db,
                           QStringLiteral("INSERT INTO purchase_bills (id, purchase_number, branch, purchase_date) "
                                          "VALUES (1, 'PUR-00001', 'Head Office', '2024-01-05')"));
        erp::test::execute(
            *db, QStringLiteral(
                     "INSERT INTO purchase_items (purchase_bill_id, product_id, product_name, quantity, serial_number) "
                     "VALUES (1, 1, 'Camera', 1, 'SN-1'), (1, 1, 'Camera', 1, '  SN-1 '), (1, 1, 'Camera', 1, '   ')"));
    }
    Database &db = DatabaseHelper::instance().database();
    const Rows serials = db.rawQuery(QStringLiteral("SELECT serial_number, status, branch FROM product_serials"));
    ASSERT_EQ(serials.size(), 1);
    EXPECT_EQ(serials[0].value(QStringLiteral("serial_number")).toString(), QStringLiteral("SN-1"));
    EXPECT_EQ(serials[0].value(QStringLiteral("status")).toString(), QStringLiteral("AVAILABLE"));
}

TEST_F(DatabaseOpenTest, FailedMigrationKeepsTheOldVersionAndRetries)
{
    erp::test::buildVersionFile(livePath(), 30);
    {
        // A view where the upgrade expects a table makes a step fail.
        auto db = erp::test::openFile(livePath());
        erp::test::execute(*db, QStringLiteral("DROP TABLE bill_items"));
        erp::test::execute(*db, QStringLiteral("CREATE VIEW bill_items AS SELECT 1 AS id"));
    }
    EXPECT_THROW(DatabaseHelper::instance().database(), ErpError);
    {
        auto db = erp::test::openFile(livePath());
        EXPECT_EQ(db->userVersion(), 30);
        EXPECT_FALSE(db->tableExists(QStringLiteral("company_profile")));
        erp::test::execute(*db, QStringLiteral("DROP VIEW bill_items"));
        db->transaction([&](Transaction &txn) { CoreSchema::createBillItemsTableV3IfMissing(txn); });
    }
    EXPECT_EQ(DatabaseHelper::instance().database().userVersion(), DatabaseHelper::kSchemaVersion);
}

// A version-56 file in the program's log mode whose last open-time step
// fails: the once-per-file repair cannot record itself.
void makeOpenFailAtItsLastStep(const QString &path)
{
    erp::test::buildVersionFile(path, 56);
    auto db = erp::test::openFile(path);
    db->writeOutsideTransaction(
        [](AutoCommitWrites &writes) { writes.scalar(QStringLiteral("PRAGMA journal_mode = WAL")); });
    erp::test::execute(*db, QStringLiteral("CREATE TABLE IF NOT EXISTS brivane_data_repairs (name TEXT PRIMARY KEY, "
                                           "completed_at TEXT NOT NULL)"));
    erp::test::execute(*db, QStringLiteral("CREATE TRIGGER refuse_repairs BEFORE INSERT ON brivane_data_repairs "
                                           "BEGIN SELECT RAISE(ABORT, 'the disk refused the page'); END"));
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(DatabaseOpenTest, AnOpenWhoseStepFailsLeavesTheFileAsItWas)
{
    makeOpenFailAtItsLastStep(livePath());
    const QByteArray before = bytesOf(livePath());
    ASSERT_FALSE(before.isEmpty());
    try {
        DatabaseHelper::instance().database();
        FAIL() << "opened";
    } catch (const ErpError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("the disk refused the page"))) << error.what();
    }
    EXPECT_TRUE(bytesOf(livePath()) == before) << "the failed open changed the file";
    {
        auto db = erp::test::openFile(livePath());
        EXPECT_EQ(db->userVersion(), 56);
        EXPECT_FALSE(db->tableExists(QStringLiteral("customer_balances")));
        erp::test::execute(*db, QStringLiteral("DROP TRIGGER refuse_repairs"));
    }
    EXPECT_EQ(DatabaseHelper::instance().database().userVersion(), DatabaseHelper::kSchemaVersion);
}

TEST_F(DatabaseOpenTest, DamageTheQuickCheckMissesIsNamedWhenTheOpenFails)
{
    makeOpenFailAtItsLastStep(livePath());
    {
        // An index whose entries disagree with its table: every page reads
        // well, so only the full check finds it.
        auto db = erp::test::openFile(livePath());
        erp::test::execute(*db, QStringLiteral("CREATE TABLE t1 (a TEXT, b TEXT)"));
        erp::test::execute(*db, QStringLiteral("CREATE INDEX i1 ON t1(a)"));
        erp::test::execute(*db, QStringLiteral("INSERT INTO t1 VALUES ('one', 'x'), ('two', 'y')"));
        erp::test::execute(*db, QStringLiteral("PRAGMA writable_schema = ON"));
        erp::test::execute(*db, QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE INDEX i1 ON t1(b)' "
                                               "WHERE name = 'i1'"));
    }
    const QByteArray before = bytesOf(livePath());
    try {
        DatabaseHelper::instance().database();
        FAIL() << "opened";
    } catch (const ErpError &error) {
        EXPECT_TRUE(error.toString().startsWith(QStringLiteral("Bad state: SQLite integrity check failed: ")))
            << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("i1"))) << error.what();
    }
    EXPECT_TRUE(bytesOf(livePath()) == before) << "the failed open changed the file";
    EXPECT_EQ(erp::test::openFile(livePath())->userVersion(), 56);
}

struct RefusalCase {
    const char *name;
    std::function<void(const QString &)> make;
    QString message;
};

TEST_F(DatabaseOpenTest, ForeignOrDamagedFilesAreRefusedAndLeftAlone)
{
    const std::vector<RefusalCase> cases = {
        {"too small",
         [](const QString &path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(1023, 'x'));
         },
         QStringLiteral("Bad state: Backup file is empty or too small to be a valid ERP database.")},
        {"foreign application id",
         [](const QString &path) {
             auto db = Database::open(path);
             erp::test::execute(*db, QStringLiteral("CREATE TABLE customers (id INTEGER)"));
             erp::test::execute(*db, QStringLiteral("CREATE TABLE filler (x TEXT)"));
             erp::test::execute(*db, QStringLiteral("INSERT INTO filler VALUES (printf('%.2000c', 'x'))"));
             erp::test::setUserVersion(*db, 56);
         },
         QStringLiteral("Bad state: This database belongs to a different ERP distribution. DEV, legacy Production, "
                        "and other-edition databases are intentionally blocked to prevent data mixing.")},
        {"newer schema",
         [](const QString &path) {
             erp::test::buildVersionFile(path, 55);
             erp::test::setUserVersion(*Database::open(path), DatabaseHelper::kSchemaVersion + 1);
         },
         QStringLiteral("Bad state: This backup uses database schema v%1, but this ERP supports up to v%2.")
             .arg(DatabaseHelper::kSchemaVersion + 1)
             .arg(DatabaseHelper::kSchemaVersion)},
        {"no schema version",
         [](const QString &path) {
             erp::test::buildVersionFile(path, 55);
             erp::test::setUserVersion(*Database::open(path), 0);
         },
         QStringLiteral("Bad state: Backup database schema version is missing.")},
        {"missing tables",
         [](const QString &path) {
             erp::test::buildVersionFile(path, 55);
             auto db = Database::open(path);
             erp::test::execute(*db, QStringLiteral("DROP TABLE products"));
             erp::test::execute(*db, QStringLiteral("DROP TABLE customers"));
         },
         QStringLiteral("Bad state: Backup is missing required ERP table: customers.")},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseHelper::instance().closeDatabase();
        QFile::remove(livePath());
        c.make(livePath());
        QFile file(livePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                DatabaseHelper::instance().database();
                ADD_FAILURE() << "opened";
            } catch (const ErpError &error) {
                EXPECT_EQ(error.toString(), c.message);
            }
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
}

TEST_F(DatabaseOpenTest, IntegrityFailureIsRefusedBeforeTheVersionIsRead)
{
    erp::test::buildVersionFile(livePath(), 55);
    {
        auto db = Database::open(livePath());
        erp::test::execute(*db, QStringLiteral("CREATE TABLE t1 (a TEXT)"));
        erp::test::execute(*db, QStringLiteral("CREATE TABLE t2 (b TEXT)"));
        erp::test::execute(*db, QStringLiteral("CREATE INDEX i1 ON t1(a)"));
        erp::test::execute(*db, QStringLiteral("CREATE INDEX i2 ON t2(b)"));
        erp::test::execute(*db, QStringLiteral("INSERT INTO t1 VALUES ('one'), ('two')"));
        erp::test::execute(*db, QStringLiteral("INSERT INTO t2 VALUES ('three')"));
        const qint64 r1 =
            db->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'i1'")).toLongLong();
        const qint64 r2 =
            db->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'i2'")).toLongLong();
        erp::test::execute(*db, QStringLiteral("PRAGMA writable_schema = ON"));
        // Both indexes on one page and the other page lost: damage to the
        // file's structure, which the check of every page before the open
        // finds (an index whose entries only disagree with its table waits
        // for the full check after sign-in).
        erp::test::execute(*db, QStringLiteral("UPDATE sqlite_master SET rootpage = ? WHERE name = 'i1'"), {r2});
        EXPECT_GT(r1, 0);
        erp::test::setUserVersion(*db, 99);
    }
    try {
        DatabaseHelper::instance().database();
        FAIL() << "opened";
    } catch (const StateError &error) {
        EXPECT_TRUE(error.toString().startsWith(QStringLiteral("Bad state: SQLite integrity check failed: ")))
            << error.what();
        EXPECT_NE(error.message(), QStringLiteral("SQLite integrity check failed: ok"));
    }
}

TEST_F(DatabaseOpenTest, ValidationSummaryAndManifestKeepTheirKeyOrder)
{
    DatabaseHelper::instance().database();
    DatabaseHelper::instance().closeDatabase();
    const auto summary = DatabaseHelper::validateBackupFile(livePath());
    const QString backup = erp::test::testHome() + QStringLiteral("/brivane_erp_2026-12-16_09-37-58-123.db");
    ASSERT_TRUE(QFile::copy(livePath(), backup));
    DatabaseHelper::writeBackupManifest(backup, summary);

    QFile manifest(backup + QStringLiteral(".meta.json"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const auto json = nlohmann::ordered_json::parse(manifest.readAll().toStdString());
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expected = {"app",
                                               "edition",
                                               "backup_format_version",
                                               "created_at",
                                               "database_file",
                                               "valid",
                                               "schema_version",
                                               "file_size",
                                               "customers",
                                               "products",
                                               "bills",
                                               "job_cards",
                                               "crm_leads",
                                               "users"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(json["database_file"], "brivane_erp_2026-12-16_09-37-58-123.db");
    EXPECT_EQ(json["users"], 1);
    EXPECT_EQ(json["schema_version"], DatabaseHelper::kSchemaVersion);
    // Two-space indentation.
    manifest.seek(0);
    EXPECT_TRUE(manifest.readAll().startsWith("{\n  \"app\": \"BRIVANE ZURI ERP\""));
}

} // namespace
