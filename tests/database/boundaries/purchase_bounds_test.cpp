/*
 * Checks that purchase bills and supplier payments refuse NaN, infinite, negative or oversized
 * numbers and impossible dates, and that values at the ends of the accepted ranges are stored.
 * Refusals go through expectRefusedUnchanged, which compares the error text and a snapshot of the
 * tables taken before and after the call. For bills, a table of cases spoils one field of a header
 * or line, and each case is run both as a new save and as an edit of a bill stored beforehand.
 */
#include "database/boundaries/refusal_check.h"
#include "database/purchases/purchase_bill_edit.h"
#include "database/purchases/supplier_payment_store.h"
#include "support/purchase_fixture.h"

namespace erp::test {
namespace {

class PurchaseBoundsTest : public PurchaseDatabaseTest {
protected:
    void SetUp() override
    {
        PurchaseDatabaseTest::SetUp();
        product = addProduct(QStringLiteral("Camera"), 5);
    }
    // The map is taken by value, so the caller's copy stays as it was; a key that is already
    // present has its value replaced.
    static QVariantMap with(QVariantMap values, const char *key, const QVariant &value)
    {
        values.insert(QString::fromLatin1(key), value);
        return values;
    }
    SupplierPaymentStore::Payment payment(double amount, const QString &date)
    {
        SupplierPaymentStore::Payment given;
        given.amount = amount;
        given.branch = QStringLiteral("Head Office");
        given.paymentDate = date;
        given.paymentMode = QStringLiteral("Cash");
        given.supplierId = supplier;
        return given;
    }

    qint64 product = 0;
};

struct PurchaseCase {
    const char *name;
    // True puts the value in the item line, false in the bill header.
    bool onLine;
    const char *key;
    // A QVariant lets a case hold a number or text, such as "inf" given for paid_amount.
    QVariant value;
    QString sentence;
};

QList<PurchaseCase> purchaseCases()
{
    QList<PurchaseCase> cases = {
        {"NaN grand total", false, "grand_total", kNaN, QStringLiteral("Purchase grand total must be a valid amount.")},
        {"infinite grand total", false, "grand_total", kInfinity,
         QStringLiteral("Purchase grand total must be a valid amount.")},
        {"minus infinite subtotal", false, "subtotal", -kInfinity,
         QStringLiteral("Purchase subtotal must be a valid amount.")},
        {"infinite balance", false, "balance_amount", kInfinity,
         QStringLiteral("Purchase balance amount must be a valid amount.")},
        {"NaN paid", false, "paid_amount", kNaN, QStringLiteral("Purchase paid amount must be a non-negative amount.")},
        {"negative paid", false, "paid_amount", -10.0,
         QStringLiteral("Purchase paid amount must be a non-negative amount.")},
        {"paid as text inf", false, "paid_amount", QStringLiteral("inf"),
         QStringLiteral("Purchase paid amount must be a non-negative amount.")},
        {"NaN rate", true, "purchase_rate", kNaN, QStringLiteral("Purchase rate must be a valid amount.")},
        {"infinite line total", true, "total", kInfinity,
         QStringLiteral("Purchase item total must be a valid amount.")},
        {"NaN GST", true, "gst_percentage", kNaN,
         QStringLiteral("Purchase item GST percentage must be a valid amount.")},
        {"NaN quantity", true, "quantity", kNaN, QStringLiteral("Purchase quantity must be a valid quantity.")},
        {"infinite quantity", true, "quantity", kInfinity,
         QStringLiteral("Purchase quantity must be a valid quantity.")},
        {"1e15 quantity", true, "quantity", 1e15,
         QStringLiteral("Purchase quantity cannot be more than 1,000,000,000.")},
    };
    // The shared bad dates become header cases, so the 13 cases above and the 5 dates make 18 in
    // all.
    for (const BadDate &date : kBadDates)
        cases.append({date.name, false, "purchase_date", QString::fromUtf8(date.text),
                      QStringLiteral("Purchase date is not a valid date.")});
    return cases;
}

TEST_F(PurchaseBoundsTest, SaveAndEditRefuseImpossibleValuesAndWriteNothing)
{
    // Stored before the loop because the edits need an existing bill, and its rows are then part
    // of every snapshot.
    const qint64 saved = save(bill(100, 50), {line(product, 1)});
    for (const PurchaseCase &c : purchaseCases()) {
        SCOPED_TRACE(c.name);
        // Header and item are built anew for each case, so a bad value never carries over into the
        // next one.
        QVariantMap header = bill(100, 50, QStringLiteral("Cash"), QStringLiteral("PUR-00009"));
        QVariantMap item = line(product, 1);
        (c.onLine ? item : header).insert(QString::fromLatin1(c.key), c.value);
        expectRefusedUnchanged(
            *db, [&] { save(header, {item}); }, argumentText(c.sentence));
        // The edit must fail with the same sentence as the save and leave the stored bill alone.
        expectRefusedUnchanged(
            *db, [&] { PurchaseBillEdit(*db).updatePurchaseBill(saved, header, {item}); }, argumentText(c.sentence));
    }
}

TEST_F(PurchaseBoundsTest, EdgeValuesAreStored)
{
    for (const char *date : kEdgeDates) {
        SCOPED_TRACE(date);
        // The date is also part of the invoice number, as in INV-1900-01-01, which keeps the two
        // bills apart.
        const qint64 id =
            save(with(bill(0.01, 0.0, QStringLiteral("Cash"), QStringLiteral("INV-") + QString::fromLatin1(date)),
                      "purchase_date", QString::fromLatin1(date)),
                 {line(product, 1, 0.01)});
        EXPECT_EQ(rowOf("purchase_bills", id).value(QStringLiteral("purchase_date")).toString(),
                  QString::fromLatin1(date));
    }
    // Stock starts at 0, so after the purchase it must equal the quantity bought, 1,000,000,000,
    // the largest one the refusal sentence allows.
    const qint64 big = addProduct(QStringLiteral("Cable metre"), 0);
    const qint64 id =
        save(bill(0.0, 0.0, QStringLiteral("Cash"), QStringLiteral("INV-BIG")), {line(big, 1000000000, 0.0)});
    EXPECT_EQ(stockOf(big), 1000000000);
    EXPECT_DOUBLE_EQ(rowOf("purchase_bills", id).value(QStringLiteral("paid_amount")).toDouble(), 0.0);
}

TEST_F(PurchaseBoundsTest, SupplierPaymentRefusesImpossibleDates)
{
    SupplierPaymentStore store(*db);
    for (const BadDate &date : kBadDates) {
        SCOPED_TRACE(date.name);
        expectRefusedUnchanged(
            *db, [&] { store.insertSupplierPayment(payment(100, QString::fromUtf8(date.text))); },
            argumentText(QStringLiteral("Supplier payment date is not a valid date.")));
    }
    // Infinity is greater than zero and NaN compares false with everything, so neither is covered
    // by testing negative amounts. These refusals are of the "Bad state" kind, so the whole text
    // is written out instead of using argumentText.
    for (const double amount : {kNaN, kInfinity, -5.0}) {
        expectRefusedUnchanged(
            *db, [&] { store.insertSupplierPayment(payment(amount, QStringLiteral("2027-01-01"))); },
            QStringLiteral("Bad state: Supplier payment amount must be greater than zero."));
    }
    for (const char *date : kEdgeDates)
        EXPECT_GT(store.insertSupplierPayment(payment(0.01, QString::fromLatin1(date))), 0);
}

} // namespace
} // namespace erp::test
