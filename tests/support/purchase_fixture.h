/*
 * Gives purchase tests a database with one supplier, and short builders for the maps that the
 * stores take. A test makes a header with bill() or fundPaid() and items with line(), passes both
 * to save(), then checks the result through stockOf(), one() or count(). The headers carry the
 * supplier id that SetUp stores, so they are built after it has run.
 */
#pragma once

#include "database/purchases/purchase_bill_save.h"
#include "database/purchases/supplier_store.h"
#include "database/staff/staff_site_fund_store.h"
#include "database/staff/staff_store.h"
#include "support/sales_fixture.h"

namespace erp::test {

// The live database with a supplier, builders for purchase bills and lines,
// and site funds to pay from.
class PurchaseDatabaseTest : public SalesDatabaseTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the supplier is inserted through `db`.
        SalesDatabaseTest::SetUp();
        supplier = SupplierStore(*db).insertSupplier(
            map({{"name", QStringLiteral("Metro Traders")}, {"credit_days", qint64(30)}}));
    }

    // The default number is the same on each call, so a test that saves several bills passes its
    // own. The grand total is taken as given and is not worked out from the lines.
    QVariantMap bill(double grandTotal, double paid = 0.0, const QString &mode = QStringLiteral("Cash"),
                     const QString &number = QStringLiteral("PUR-00001"))
    {
        return map({{"purchase_number", number},
                    {"purchase_date", QStringLiteral("2027-02-10")},
                    {"supplier_id", supplier},
                    {"supplier_name", QStringLiteral("Metro Traders")},
                    {"branch", QStringLiteral("Head Office")},
                    {"payment_mode", mode},
                    {"grand_total", grandTotal},
                    {"paid_amount", paid}});
    }
    static QVariantMap line(qint64 productId, qint64 quantity, double rate = 100.0, const QVariantList &serials = {})
    {
        // The total is rate times quantity with no tax added: 3 units at 100.0 give 300.0.
        QVariantMap item = map({{"product_id", productId},
                                {"quantity", quantity},
                                {"purchase_rate", rate},
                                {"total", rate * static_cast<double>(quantity)}});
        // Without serials the key is left out altogether, not set to an empty list.
        if (!serials.isEmpty())
            item.insert(QStringLiteral("serial_entries"), serials);
        return item;
    }
    // One entry for the `serials` list of line().
    static QVariant unit(const QString &serial, const QString &barcode = {})
    {
        return map({{"serial_number", serial}, {"barcode", barcode}});
    }
    qint64 save(const QVariantMap &header, const Rows &items)
    {
        return PurchaseBillSave(*db).savePurchaseBill(header, items);
    }

    qint64 openFund(double amount, const QString &branch = QStringLiteral("Head Office"))
    {
        // Each call saves a new staff member to hold the fund, so two funds belong to two members.
        // The returned id is what fundPaid() takes.
        const qint64 member = StaffStore(*db).saveStaffMember(map({{"staff_name", QStringLiteral("Arun")},
                                                                   {"role", QStringLiteral("Technician")},
                                                                   {"branch", branch},
                                                                   {"join_date", QStringLiteral("2026-01-01")}}));
        return StaffSiteFundStore(*db).issueStaffSiteFund(member, QStringLiteral("2027-01-01"), QStringLiteral("Site"),
                                                          QStringLiteral("Wiring"), amount, QStringLiteral("Cash"),
                                                          QStringLiteral("SF-1"), {});
    }
    QVariantMap fundPaid(double grandTotal, double paid, qint64 fund)
    {
        QVariantMap header = bill(grandTotal, paid, QStringLiteral("Site Fund"));
        header.insert(QStringLiteral("site_fund_id"), fund);
        return header;
    }

    qint64 stockOf(qint64 productId)
    {
        return db->scalar(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {productId}).toLongLong();
    }
    QVariant one(const QString &sql, const QVariantList &args = {}) { return db->scalar(sql, args); }
    // The table name is joined into the SQL, since a name cannot be a bound value; text after it,
    // such as a WHERE clause, becomes part of the query.
    qint64 count(const QString &table) { return one(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong(); }

    qint64 supplier = 0;
};

} // namespace erp::test
