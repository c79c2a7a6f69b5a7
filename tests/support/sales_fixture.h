/*
 * Gives sales tests the program's database, together with short ways to write rows, build a bill
 * and read back the outcome. The add helpers insert straight into the tables, the static builders
 * make the customer, line and value maps that sell passes to the document store, and the small
 * readers fetch counts, stock and statuses afterwards. Teardown runs the shared checks on figures
 * and money after each test, so rows written by hand have to satisfy them as well. A derived
 * fixture with its own SetUp must call this one, because db is null until then.
 */
#pragma once

#include "database/database_helper.h"
#include "database/products/product_identity_store.h"
#include "database/sales/customer_document_store.h"
#include "database/schema/product_record_schema.h"
#include "database/sqlite/database.h"
#include "models/customers/customer.h"
#include "support/database_fixtures.h"
#include "support/kept_money_check.h"
#include "support/legacy_alias.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

namespace erp::test {

// QVariantMap sorts by key and holds one value for each, so the order of the entries is lost and a
// repeated key keeps its last value.
inline QVariantMap map(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    QVariantMap result;
    for (const auto &[key, value] : entries)
        result.insert(QString::fromUtf8(key), value);
    return result;
}

// The sentence of the failure an action raises, or a marker when it succeeds.
inline QString failureOf(const std::function<void()> &action)
{
    // Only an ErpError becomes text; an exception of another type passes through to the caller.
    // The marker is itself a text, so comparing it with an expected sentence fails and shows that
    // nothing was raised.
    try {
        action();
    } catch (const ErpError &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

// The live database of the program (whole current schema) in the test's own
// temporary home, with small builders for the rows a posting needs.
class SalesDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { db = &programDatabase(); }
    void TearDown() override
    {
        // The checks read the database, so they come before it is closed.
        expectProgramFiguresAgree();
        expectProgramMoneyMatchesRecords();
        DatabaseHelper::instance().closeDatabase();
    }

    // The sale price is a quarter above the purchase price: the default 80 gives 100, which is
    // also the default rate of productLine.
    qint64 addProduct(const QString &name, qint64 stock, double purchasePrice = 80.0)
    {
        return erp::test::insert(*db, QStringLiteral("products"),
                                 map({{"name", name},
                                      {"stock", stock},
                                      {"purchase_price", purchasePrice},
                                      {"sale_price", purchasePrice * 1.25}}));
    }
    // A null serial is passed on as a null value, while a null barcode becomes an empty text. This
    // writes the serial's row alone, so the caller chooses a product stock that fits the serials.
    qint64 addSerial(qint64 productId, const QString &serial, const QString &barcode = QString(),
                     const QString &status = QStringLiteral("AVAILABLE"))
    {
        return erp::test::insert(*db, QStringLiteral("product_serials"),
                                 map({{"product_id", productId},
                                      {"serial_number", serial.isNull() ? QVariant() : serial},
                                      {"barcode", barcode.isNull() ? QString(QStringLiteral("")) : barcode},
                                      {"status", status}}));
    }
    void makeAlias(qint64 source, qint64 canonical)
    {
        // The alias table is ensured first, in a transaction of its own, because the insert below
        // needs it.
        db->transaction([&](Transaction &txn) { ProductRecordSchema::ensureIdentityAliases(txn); });
        erp::test::insert(*db, QStringLiteral("product_identity_aliases"),
                          map({{"source_product_id", source},
                               {"canonical_product_id", canonical},
                               {"reconciliation_key", QStringLiteral("merge")},
                               {"identity_evidence_hash", QString(64, QLatin1Char('a'))},
                               {"created_at", QStringLiteral("2026-04-01T10:00:00.000")}}));
    }
    // An alias as a file from before the alias guards may hold it, with
    // serials or stock on its products.
    void makeLegacyAlias(qint64 source, qint64 canonical) { insertLegacyAlias(*db, source, canonical); }
    qint64 addCustomer(const QString &name, const QString &mobile)
    {
        return erp::test::insert(*db, QStringLiteral("customers"), map({{"name", name}, {"mobile", mobile}}));
    }
    // The name follows from the number: L-1 becomes Lead L-1. A lead without an assignee gets an
    // empty text, not a null.
    qint64 addLead(const QString &number, const QString &status, const QString &assignedTo = QString())
    {
        return erp::test::insert(
            *db, QStringLiteral("crm_leads"),
            map({{"lead_number", number},
                 {"name", QStringLiteral("Lead ") + number},
                 {"status", status},
                 {"assigned_to", assignedTo.isNull() ? QString(QStringLiteral("")) : assignedTo}}));
    }
    // Writes the history row alone; the lead's own status stays as addLead was told, so a test
    // that needs the two to match sets both.
    void addConversion(qint64 leadId, const QString &type, const QString &reference,
                       const QString &status = QStringLiteral("ACTIVE"))
    {
        erp::test::insert(*db, QStringLiteral("crm_lead_conversion_history"),
                          map({{"lead_id", leadId},
                               {"conversion_type", type},
                               {"reference_number", reference},
                               {"conversion_status", status}}));
    }

    // No id is set, so the sale describes its buyer by these details. The mobile has a space in it
    // and the last value is in lower case, and both reach the store just as written.
    static Customer walkIn()
    {
        return Customer(QStringLiteral("Ravi Kumar"), QStringLiteral("98765 43210"), QStringLiteral("12 Main Road"),
                        QString(), QStringLiteral("33abcde1234f1z5"));
    }
    // Carries nothing but the id, with every other field at its default, for a sale to a customer
    // added before.
    static Customer stored(qint64 id)
    {
        Customer customer;
        customer.id = id;
        return customer;
    }
    static QVariantMap productLine(qint64 productId, const QString &name, QVariant quantity, double rate = 100.0)
    {
        const double qty = quantity.toDouble();
        return map({{"product_id", productId},
                    {"product_name", name},
                    {"item_type", QStringLiteral("Product")},
                    {"unit", QStringLiteral("NOS")},
                    {"hsn_code", QStringLiteral("8525")},
                    {"quantity", quantity},
                    {"rate", rate},
                    {"taxable_amount", qty * rate},
                    {"gst_percentage", 18},
                    {"total", qty * rate}});
    }
    // Unlike productLine, this sets no product_id, unit or taxable_amount, so the line points to
    // no stocked product.
    static QVariantMap labourLine(const QString &name, QVariant quantity, double rate = 250.0)
    {
        return map({{"product_name", name},
                    {"item_type", QStringLiteral("Service")},
                    {"hsn_code", QStringLiteral("9987")},
                    {"quantity", quantity},
                    {"rate", rate},
                    {"gst_percentage", 18},
                    {"total", quantity.toDouble() * rate}});
    }
    // The subtotal equals the grand total, so the values contain no separate tax amount.
    static QVariantMap billValues(const QString &type, double grandTotal, QVariant advance = QVariant(),
                                  QVariant received = QVariant(), const QString &date = QStringLiteral("2026-04-10"))
    {
        QVariantMap values = map({{"bill_type", type},
                                  {"bill_date", date},
                                  {"subtotal", grandTotal},
                                  {"grand_total", grandTotal},
                                  {"branch", QStringLiteral("Head Office")},
                                  {"payment_mode", QStringLiteral("UPI")}});
        // An amount that was not given is left out of the map instead of being stored as null. An
        // advance of 0 is a valid QVariant and is put in, so a test can tell "none given" from
        // "zero given".
        if (advance.isValid())
            values.insert(QStringLiteral("advance_paid"), advance);
        if (received.isValid())
            values.insert(QStringLiteral("received_amount"), received);
        return values;
    }

    // The arguments stand in another order than in saveSale, so that the ones tests vary most come
    // first and the rest can be left out. Each call uses a new store on the same database, so
    // nothing is carried over between sales except through the tables.
    CustomerDocumentResult sell(const QList<QVariantMap> &lines, const QVariantMap &values,
                                const CustomerDocumentStore::SerialChoices &serials = {},
                                std::optional<qint64> leadId = std::nullopt,
                                std::optional<qint64> quotationId = std::nullopt, const Customer &customer = walkIn())
    {
        CustomerDocumentStore store(*db);
        return store.saveSale(leadId, customer, lines, quotationId, serials, values);
    }

    // SQL cannot bind a table name, so it is joined into the statement; pass a literal name.
    qint64 count(const char *table) const
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(table)).toLongLong();
    }
    qint64 stockOf(qint64 productId) const
    {
        return db->scalar(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {productId}).toLongLong();
    }
    QString serialStatus(qint64 serialId) const
    {
        return db->scalar(QStringLiteral("SELECT status FROM product_serials WHERE id = ?"), {serialId}).toString();
    }
    Row rowOf(const char *table, qint64 id) const
    {
        return db
            ->rawQuery(QStringLiteral("SELECT * FROM ") + QString::fromUtf8(table) + QStringLiteral(" WHERE id = ?"),
                       {id})
            .value(0);
    }

    // Borrowed from the program and not deleted here. TearDown closes the database, so the pointer
    // is of no use after that.
    Database *db = nullptr;
};

} // namespace erp::test
