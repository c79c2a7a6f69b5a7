#pragma once

#include "database/sqlite/database.h"
#include "database/database_helper.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace erp::test {

// Opens the live database of the test's own HOME (the whole current schema)
// and closes it again after each test.
class MastersTest : public ::testing::Test {
protected:
    void TearDown() override { DatabaseHelper::instance().closeDatabase(); }

    static DatabaseHelper &helper() { return DatabaseHelper::instance(); }
    static Database &db() { return DatabaseHelper::instance().database(); }

    static qint64 addCustomer(const QString &name, const QString &mobile)
    {
        return db().insert(QStringLiteral("customers"),
                           {{QStringLiteral("name"), name}, {QStringLiteral("mobile"), mobile}});
    }

    static qint64 addProduct(const QString &name, const QString &barcode = {}, qint64 stock = 0,
                             double purchasePrice = 0.0)
    {
        return db().insert(QStringLiteral("products"), {{QStringLiteral("name"), name},
                                                        {QStringLiteral("barcode"), barcode},
                                                        {QStringLiteral("stock"), stock},
                                                        {QStringLiteral("purchase_price"), purchasePrice}});
    }

    static qint64 count(const QString &sql, const QVariantList &args = {})
    {
        return db().scalar(sql, args).toLongLong();
    }
};

// Counts the rows that full scans step over while it lives, from the
// statements' own counters, so a test can tell an index look-up from a
// read of the whole table.
class FullScanCounter {
public:
    explicit FullScanCounter(SqlExecutor &executor) : m_db(executor.nativeHandle())
    {
        // Cached statements keep counts of earlier runs; start from zero.
        for (sqlite3_stmt *s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s))
            sqlite3_stmt_status(s, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
        sqlite3_trace_v2(m_db, SQLITE_TRACE_PROFILE, &FullScanCounter::onProfile, this);
    }
    ~FullScanCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    FullScanCounter(const FullScanCounter &) = delete;
    FullScanCounter &operator=(const FullScanCounter &) = delete;

    qint64 steps() const { return m_steps; }

private:
    static int onProfile(unsigned, void *context, void *statement, void *)
    {
        auto *self = static_cast<FullScanCounter *>(context);
        self->m_steps +=
            sqlite3_stmt_status(static_cast<sqlite3_stmt *>(statement), SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
        return 0;
    }

    sqlite3 *m_db;
    qint64 m_steps = 0;
};

} // namespace erp::test
