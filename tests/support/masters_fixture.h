/*
 * Gives each test the program's own database, opened before it and closed after it, with short
 * builders for customers and products. Everything goes through the DatabaseHelper singleton, so
 * the helpers are for use between SetUp and TearDown.
 */
#pragma once

#include "database/database_helper.h"
#include "database/sqlite/database.h"
#include "database/sqlite/full_scan_counter.h"
#include "support/database_fixtures.h"
#include "support/test_writes.h"

#include <gtest/gtest.h>

namespace erp::test {

// Opens the live database of the test's own HOME (the whole current schema)
// and closes it again after each test.
class MastersTest : public ::testing::Test {
protected:
    void SetUp() override { programDatabase(); }
    void TearDown() override
    {
        // The check comes before the close, while the data can still be read.
        expectProgramFiguresAgree();
        DatabaseHelper::instance().closeDatabase();
    }

    static DatabaseHelper &helper() { return DatabaseHelper::instance(); }
    static Database &db() { return DatabaseHelper::instance().database(); }

    static qint64 addCustomer(const QString &name, const QString &mobile)
    {
        return erp::test::insert(db(), QStringLiteral("customers"),
                                 {{QStringLiteral("name"), name}, {QStringLiteral("mobile"), mobile}});
    }

    // Only these four columns are written; the rest take the table's defaults. The stock is set
    // directly on the product row.
    static qint64 addProduct(const QString &name, const QString &barcode = {}, qint64 stock = 0,
                             double purchasePrice = 0.0)
    {
        return erp::test::insert(db(), QStringLiteral("products"),
                                 {{QStringLiteral("name"), name},
                                  {QStringLiteral("barcode"), barcode},
                                  {QStringLiteral("stock"), stock},
                                  {QStringLiteral("purchase_price"), purchasePrice}});
    }

    static qint64 count(const QString &sql, const QVariantList &args = {})
    {
        // Reads a single value as a whole number, so a NULL, such as SUM over no rows, counts as
        // 0.
        return db().scalar(sql, args).toLongLong();
    }
};

using erp::FullScanCounter;

} // namespace erp::test
