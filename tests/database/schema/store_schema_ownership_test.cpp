// A store reads and writes the tables the file was opened with; it never
// creates a table or an index of its own, so a read never takes a write lock
// to change the schema and an old file gets every table when it opens.
#include "database/accounts/monthly_requirement_store.h"
#include "database/accounts/payment_settlement_store.h"
#include "database/company/company_store.h"
#include "database/database_helper.h"
#include "database/schema/report_indexes.h"
#include "database/sqlite/database.h"

#include <QDate>

#include <gtest/gtest.h>

#include <functional>

namespace erp {
namespace {

// Every table, index and trigger of the file with its statement.
QString schemaOf(const SqlReader &db)
{
    QStringList entries;
    for (const Row &row : db.rawQuery(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")))
        entries.append(row.value(QStringLiteral("type")).toString() + QLatin1Char(' ') +
                       row.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
                       row.value(QStringLiteral("sql")).toString());
    return entries.join(QLatin1Char('\n'));
}

TEST(StoreSchemaOwnershipTest, StoreOperationsLeaveTheSchemaAsTheOpenMadeIt)
{
    Database &db = DatabaseHelper::instance().database();
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
    const struct {
        const char *operation;
        std::function<void()> run;
    } cases[] = {
        {"company profile read", [&] { CompanyStore(db).getCompanyProfile(); }},
        {"company branches read", [&] { CompanyStore(db).getCompanyBranches(true); }},
        {"dashboard target read", [&] { CompanyStore(db).getDashboardSalesTarget(month, QStringLiteral("Main")); }},
        {"dashboard target save",
         [&] { CompanyStore(db).saveDashboardSalesTarget(month, QStringLiteral("Main"), 5000.0); }},
        {"monthly plans read", [&] { MonthlyRequirementStore(db).getMonthlyRequirementPlans(QString(), month); }},
        {"monthly plan save",
         [&] {
             MonthlyRequirementStore(db).saveMonthlyRequirementPlan(QStringLiteral("Main"), month, 1000, 200, 100, 50,
                                                                    QString());
         }},
        {"earlier monthly plan read",
         [&] { MonthlyRequirementStore(db).latestPlanBefore(QStringLiteral("Main"), month); }},
        {"payment settlement record",
         [&] {
             db.transaction([](Transaction &txn) {
                 PaymentSettlementStore::Settlement settlement;
                 settlement.partyId = 1;
                 settlement.amount = 100.0;
                 settlement.partyType = QStringLiteral("customer");
                 settlement.settlementDate = QStringLiteral("2026-04-01");
                 PaymentSettlementStore::recordPaymentSettlement(txn, settlement);
             });
         }},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.operation);
        const QString before = schemaOf(db);
        item.run();
        EXPECT_EQ(schemaOf(db), before);
    }
    DatabaseHelper::instance().closeDatabase();
}

// The report and stock movement reads run on read-only connections: the
// indexes they look rows up by come with the open, not from a reader.
TEST(StoreSchemaOwnershipTest, TheOpenBuildsTheIndexesTheReportsRead)
{
    EXPECT_FALSE(ReportIndexes::missing(DatabaseHelper::instance().database()));
    DatabaseHelper::instance().closeDatabase();
}

// Reads off the window's thread run on read-only connections of their own: a
// store read that first made sure of its table would fail there.
TEST(StoreSchemaOwnershipTest, StoreReadsRunOnAReadOnlyConnection)
{
    const QString path = DatabaseHelper::instance().database().path();
    const std::unique_ptr<Database> reader = Database::open(path, Database::OpenMode::ReadOnly);
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
    const struct {
        const char *operation;
        std::function<void()> run;
    } cases[] = {
        {"company profile", [&] { CompanyStore(*reader).getCompanyProfile(); }},
        {"company branches", [&] { CompanyStore(*reader).getCompanyBranches(false); }},
        {"dashboard target", [&] { CompanyStore(*reader).getDashboardSalesTarget(month, QStringLiteral("Main")); }},
        {"monthly plans", [&] { MonthlyRequirementStore(*reader).getMonthlyRequirementPlans(QString(), month); }},
        {"earlier monthly plan",
         [&] { MonthlyRequirementStore(*reader).latestPlanBefore(QStringLiteral("Main"), month); }},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.operation);
        EXPECT_NO_THROW(item.run());
    }
    DatabaseHelper::instance().closeDatabase();
}

} // namespace
} // namespace erp
