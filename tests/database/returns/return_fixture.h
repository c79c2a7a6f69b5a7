/*
 * Gives the return tests a database with bills whose figures they choose, and ready-made requests
 * to return goods from them. Bills and their lines are inserted directly as rows; returns go
 * through ReturnStore::post, so the code under test does that part. The usual order is a party and
 * product, then a bill, then request() with the bill's id and line ids, then post(). Counters in
 * the fixture keep bill numbers and request keys distinct within a test.
 */
#pragma once

#include "database/returns/return_credit_store.h"
#include "database/returns/return_store.h"
#include "support/sales_fixture.h"
#include "utils/all_branches.h"

#include <QDateTime>

namespace erp::test {

// One source line of a hand-made bill: the money columns in rupees.
struct SourceLine {
    // A QVariant, so a line can also be given without a product.
    QVariant productId;
    qint64 quantity = 1;
    // For the whole line, not per unit, and with tax included: 1000 taxable + 90 + 90 = 1180.
    double total = 0;
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
};

// Bills, purchase bills and return requests written straight into the live
// schema, with the figures each test names.
class ReturnsDatabaseTest : public SalesDatabaseTest {
protected:
    struct Bill {
        qint64 id = 0;
        // In the order the lines were passed, so lineIds[0] belongs to the first SourceLine.
        QList<qint64> lineIds;
    };

    // Writes the figures as given and does not check that the lines add up to grandTotal. The
    // customer name is the same fixed text for any customerId, so tests must tell customers apart
    // by id.
    Bill addSaleBill(qint64 customerId, double grandTotal, double received, const QList<SourceLine> &lines,
                     const QString &date = QStringLiteral("2026-04-10"),
                     const QString &branch = QStringLiteral("Head Office"), const QString &number = QString())
    {
        Bill bill;
        bill.id = insert(*db, QStringLiteral("bills"),
                         map({{"bill_number", number.isEmpty() ? QStringLiteral("GST-%1").arg(++m_numbers) : number},
                              {"bill_date", date},
                              {"bill_type", QStringLiteral("GST")},
                              {"customer_id", customerId},
                              {"customer_name", QStringLiteral("Ravi Kumar")},
                              {"branch", branch},
                              {"subtotal", grandTotal},
                              {"grand_total", grandTotal},
                              {"received_amount", received},
                              {"balance_amount", grandTotal - received}}));
        for (const SourceLine &line : lines) {
            // The rate is per unit with tax included: a line of 500.0 for 2 units gives 250.0. The
            // quantity must not be 0.
            bill.lineIds << insert(*db, QStringLiteral("bill_items"),
                                   map({{"bill_id", bill.id},
                                        {"product_id", line.productId},
                                        {"product_name", QStringLiteral("Camera")},
                                        {"hsn_code", QStringLiteral("8525")},
                                        {"quantity", line.quantity},
                                        {"rate", line.total / static_cast<double>(line.quantity)},
                                        {"taxable_amount", line.taxable},
                                        {"cgst", line.cgst},
                                        {"sgst", line.sgst},
                                        {"total", line.total}}));
        }
        return bill;
    }

    // Purchase counterpart of addSaleBill. It draws on the same number counter, so a sale bill
    // GST-1 may be followed by PUR-2.
    Bill addPurchaseBill(qint64 supplierId, double grandTotal, double paid, const QList<SourceLine> &lines,
                         const QString &date = QStringLiteral("2026-04-05"))
    {
        Bill bill;
        bill.id = insert(*db, QStringLiteral("purchase_bills"),
                         map({{"purchase_number", QStringLiteral("PUR-%1").arg(++m_numbers)},
                              {"purchase_date", date},
                              {"supplier_id", supplierId},
                              {"supplier_name", QStringLiteral("Kovai Traders")},
                              {"branch", QStringLiteral("Head Office")},
                              {"grand_total", grandTotal},
                              {"paid_amount", paid}}));
        for (const SourceLine &line : lines) {
            // Unlike the sale rate, the purchase rate leaves tax out: 2000.0 taxable for 2 units
            // gives 1000.0, although the line total is 2360.0.
            bill.lineIds << insert(*db, QStringLiteral("purchase_items"),
                                   map({{"purchase_bill_id", bill.id},
                                        {"product_id", line.productId},
                                        {"product_name", QStringLiteral("Camera")},
                                        {"quantity", line.quantity},
                                        {"purchase_rate", line.taxable / static_cast<double>(line.quantity)},
                                        {"taxable_amount", line.taxable},
                                        {"cgst", line.cgst},
                                        {"sgst", line.sgst},
                                        {"total", line.total}}));
        }
        return bill;
    }

    qint64 addSupplier(const QString &name) { return insert(*db, QStringLiteral("suppliers"), map({{"name", name}})); }

    // Text without an offset is read as local time; text that does not parse gives an invalid
    // QDateTime.
    static QDateTime at(const QString &text) { return QDateTime::fromString(text, Qt::ISODateWithMs); }

    // Builds a request that a test can still alter before posting. Its date lies after the default
    // dates of both kinds of bill.
    ReturnPostRequest request(qint64 sourceId, const QList<ReturnLineRequest> &lines,
                              ReturnSettlement settlement = ReturnSettlement::credit,
                              ReturnKind kind = ReturnKind::sale)
    {
        ReturnPostRequest request;
        request.actor.userId = 1;
        request.actor.branchScope = AllBranches::kName;
        // Captures this, so the request must not be used after the fixture is gone.
        request.authorize = [this] { ++authorizeCalls; };
        request.date = at(QStringLiteral("2026-05-03T10:20:30.123"));
        request.kind = kind;
        request.lines = lines;
        request.paymentMode = QStringLiteral("Cash");
        // The outer spaces make it possible to tell trimmed text from untrimmed in what is stored.
        request.reason = QStringLiteral("  Damaged on arrival ");
        request.reference = QString();
        // A new key on each call, so two requests with equal content still count as separate
        // returns. To replay one, post the same object again.
        request.requestKey = QStringLiteral("return-key-%1-0000000000").arg(++m_keys);
        request.settlement = settlement;
        request.sourceId = sourceId;
        return request;
    }

    qint64 post(const ReturnPostRequest &request) { return ReturnStore::post(*db, request); }

    // Shared by return and credit requests, and not reset between posts.
    int authorizeCalls = 0;

private:
    int m_numbers = 0;
    int m_keys = 0;
};

// Ravi's bill of 1000.00 in two camera lines of 2 units, 600.00 received.
class CameraSaleTest : public ReturnsDatabaseTest {
protected:
    // The base SetUp has to run first, because the helpers below write to the database.
    void SetUp() override
    {
        ReturnsDatabaseTest::SetUp();
        customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
        product = addProduct(QStringLiteral("Camera"), 10);
        // Each line adds up to 423.73 + 38.14 + 38.13 = 500.00. One unit is half a line, and half
        // of 423.73 is 211.865, which is not a whole number of paise, so partial returns meet
        // rounding.
        bill = addSaleBill(customer, 1000.0, 600.0,
                           {{product, 2, 500.0, 423.73, 38.14, 38.13}, {product, 2, 500.0, 423.73, 38.14, 38.13}});
    }

    qint64 customer = 0;
    qint64 product = 0;
    Bill bill;
};

} // namespace erp::test
