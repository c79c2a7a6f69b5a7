/*
 * Checks how rupee amounts held as doubles become whole counts of paise or thousandths, and how a
 * counter bill built on those counts is totalled, accepted or refused. The first two tests call
 * EsavaiMoney::scaled directly. The bill tests go through EsavaiMoney::bill and either read the
 * returned Bill or, by way of refusal(), compare the message of the error thrown. Totals on a Bill
 * are expected in paise, while values read back from its maps are in rupees. Messages are compared
 * word for word, so rewording one breaks these tests.
 */
#include "models/esavai/esavai_money.h"

#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace erp;

namespace {

TEST(EsavaiMoneyTest, ScalesByTheDecimalTextRoundingHalfUp)
{
    struct Case {
        double value;
        int decimals;
        // A negative number marks a refusal. It cannot clash with a real result, because negative
        // amounts are themselves refused.
        qint64 expected;
    };
    // The second refusal lies just past qint64: doubles of this size are 16 apart, so
    // 92233720368547758 is held as 92233720368547760, and 100 times that exceeds
    // 9223372036854775807. 9.2e16 times 100 still fits.
    const Case cases[] = {
        {0.285, 2, 29},  // the text reads 0.285; value * 100 would round to 28
        {2.675, 2, 268}, // value * 100 would give 267
        {12.345, 2, 1235},
        {12.5, 2, 1250},
        {12.0, 3, 12000},
        {0.0, 2, 0},
        {1e-7, 2, 0},
        {0.005, 2, 1},
        {0.004, 2, 0},
        {100.005, 2, 10001},
        {1.5, 3, 1500},
        {0.35, 2, 35},
        {1e21, 0, -1},
        {92233720368547758.0, 2, -1},
        {9.2e16, 2, 9200000000000000000},
        {123456.789, 0, 123457},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        if (c.expected < 0) {
            try {
                EsavaiMoney::scaled(c.value, c.decimals);
                ADD_FAILURE() << "a count beyond 64 bits was answered";
            } catch (const StateError &error) {
                EXPECT_EQ(error.message(), QStringLiteral("Amount is too large"));
            }
            continue;
        }
        EXPECT_EQ(EsavaiMoney::scaled(c.value, c.decimals), c.expected);
    }
}

// Negative zero does not compare below zero, so it passes the check for negative amounts and is
// refused only when its text is read, which is why its message differs.
TEST(EsavaiMoneyTest, RefusesWhatIsNotAFiniteNonNegativeDecimal)
{
    struct Case {
        double value;
        QString message;
    };
    const Case cases[] = {
        {-0.01, QStringLiteral("Enter a finite non-negative amount")},
        {std::nan(""), QStringLiteral("Enter a finite non-negative amount")},
        {std::numeric_limits<double>::infinity(), QStringLiteral("Enter a finite non-negative amount")},
        {-std::numeric_limits<double>::infinity(), QStringLiteral("Enter a finite non-negative amount")},
        // Its text begins with a minus sign.
        {-0.0, QStringLiteral("Invalid decimal amount")},
    };
    for (const Case &c : cases) {
        try {
            EsavaiMoney::scaled(c.value, 2);
            ADD_FAILURE() << "accepted " << c.value;
        } catch (const StateError &error) {
            EXPECT_EQ(error.toString(), QStringLiteral("Bad state: ") + c.message);
        }
    }
}

} // namespace

namespace {

// The QVariant parameters let a case leave the name out altogether or give the quantity as an int
// or a double.
QVariantMap item(const QVariant &name, const QVariant &quantity, const QVariant &price)
{
    return {{QStringLiteral("item_name"), name},
            {QStringLiteral("quantity"), quantity},
            {QStringLiteral("unit_price"), price}};
}

// Turns the outcome of bill() into one string, so that a table can hold refusals and acceptances
// side by side. An accepted bill gives a marker in angle brackets that no expected message equals.
QString refusal(const QList<QVariantMap> &items, const QString &type = QStringLiteral("XEROX"), double cashIn = 0.0,
                double cashUse = 0.0, double received = 0.0)
{
    try {
        EsavaiMoney::bill(items, type, cashIn, cashUse, received);
    } catch (const ErpError &error) {
        return error.message();
    }
    return QStringLiteral("<accepted>");
}

TEST(EsavaiBillTest, LinesAreExactToThePaisa)
{
    // The padded name and the lower case type are both accepted, and the name comes back trimmed.
    const EsavaiMoney::Bill bill =
        EsavaiMoney::bill({item(QStringLiteral("  Copy "), 1.5, 0.35)}, QStringLiteral("xerox"), 0.0, 0.0, 0.0);
    EXPECT_EQ(bill.subtotal, 53); // 1500 x 35 = 52500; (52500 + 500) div 1000
    ASSERT_EQ(bill.items.size(), 1);
    EXPECT_EQ(bill.items.first().value(QStringLiteral("item_name")).toString(), QStringLiteral("Copy"));
    EXPECT_DOUBLE_EQ(bill.items.first().value(QStringLiteral("total")).toDouble(), 0.53);
    EXPECT_EQ(bill.paymentStatus, QStringLiteral("DUE"));
}

// Each limit is tried from its refused side, and the name length and item count from their
// accepted side too. A line that breaks a rule refuses the whole bill.
TEST(EsavaiBillTest, RefusesWhatTheCounterCannotBill)
{
    const QString decimals = QStringLiteral("Quantity supports 3 decimals and unit price supports 2 decimals");
    const QString name = QStringLiteral("Enter a valid item name");
    const QString items = QStringLiteral("Add valid bill items");
    // 500 lines is the largest bill accepted here, and 501 the smallest refused for its length.
    QList<QVariantMap> five(500, item(QStringLiteral("A4"), 1, 1.0));
    QList<QVariantMap> tooMany(501, item(QStringLiteral("A4"), 1, 1.0));
    struct Case {
        const char *what;
        QList<QVariantMap> items;
        QString expected;
    };
    // Rounding alone would turn 0.0005 into 1 thousandth and 10.005 into 1001 paise, both
    // billable, so surplus decimals have to be noticed rather than rounded away. The quantity 1e30
    // must give the same message as other bad quantities, not the one for a count beyond 64 bits.
    const Case cases[] = {
        {"quantity of half a thousandth", {item(QStringLiteral("A4"), 0.0005, 1.0)}, decimals},
        {"price of three decimals", {item(QStringLiteral("A4"), 1, 10.005)}, decimals},
        {"quantity 0", {item(QStringLiteral("A4"), 0, 1.0)}, decimals},
        {"quantity above the limit", {item(QStringLiteral("A4"), 10000000.0, 1.0)}, decimals},
        {"quantity far too large", {item(QStringLiteral("A4"), 1e30, 1.0)}, decimals},
        {"price above the limit", {item(QStringLiteral("A4"), 1, 1000000000.0)}, decimals},
        {"blank name", {item(QStringLiteral("   "), 1, 1.0)}, name},
        {"missing name", {item(QVariant(), 1, 1.0)}, name},
        {"name of 251", {item(QString(251, QLatin1Char('x')), 1, 1.0)}, name},
        {"name of 250", {item(QString(250, QLatin1Char('x')), 1, 1.0)}, QStringLiteral("<accepted>")},
        {"price 0 on a paid bill",
         {item(QStringLiteral("A4"), 1, 0.0), item(QStringLiteral("B"), 1, 1.0)},
         QStringLiteral("<accepted>")},
        {"no items", {}, items},
        {"500 items", five, QStringLiteral("<accepted>")},
        {"501 items", tooMany, items},
        {"negative quantity",
         {item(QStringLiteral("A4"), -1, 1.0)},
         QStringLiteral("Enter a finite non-negative amount")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(c.items), c.expected);
    }
}

TEST(EsavaiBillTest, XeroxAndEsavaiTotals)
{
    const QList<QVariantMap> copies{item(QStringLiteral("Copies"), 1, 20.0),
                                    item(QStringLiteral("Lamination"), 1, 5.5)};
    // A XEROX bill takes no notice of the cash figures passed in: 999 and 50 vanish, cashIn
    // becomes the 10.00 received and cashUse 0. The balance is 2550 - 1000 = 1550.
    const EsavaiMoney::Bill partial = EsavaiMoney::bill(copies, QStringLiteral("XEROX"), 999.0, 50.0, 10.0);
    EXPECT_EQ(partial.grandTotal, 2550);
    EXPECT_EQ(partial.cashIn, 1000);
    EXPECT_EQ(partial.cashUse, 0);
    EXPECT_EQ(partial.balance, 1550);
    EXPECT_EQ(partial.paymentStatus, QStringLiteral("PARTIAL"));
    // Receiving exactly the total pays the bill; one paisa more, 25.51 against 25.50, is refused.
    EXPECT_EQ(EsavaiMoney::bill(copies, QStringLiteral("XEROX"), 0, 0, 25.5).paymentStatus, QStringLiteral("PAID"));
    const QString check = QStringLiteral("Check bill items, government cost, total and received amount");
    EXPECT_EQ(refusal(copies, QStringLiteral("XEROX"), 0, 0, 25.51), check);

    // An ESAVAI bill adds the government cost to its items: 5000 + 10000 = 15000 paise. The
    // service income is what remains after that cost, 50 rupees.
    const EsavaiMoney::Bill service = EsavaiMoney::bill({item(QStringLiteral("Patta transfer"), 1, 50.0)},
                                                        QStringLiteral("ESAVAI"), 150.0, 100.0, 150.0);
    EXPECT_EQ(service.subtotal, 5000);
    EXPECT_EQ(service.grandTotal, 15000);
    EXPECT_EQ(service.cashIn, 15000);
    EXPECT_EQ(service.cashUse, 10000);
    EXPECT_EQ(service.toMap().value(QStringLiteral("service_income")).toDouble(), 50.0);
    // Items and cost must add up to the stated cash in: 49.99 + 100.00 is 149.99, not 150.00.
    EXPECT_EQ(refusal({item(QStringLiteral("Patta transfer"), 1, 49.99)}, QStringLiteral("ESAVAI"), 150.0, 100.0, 0),
              check);
    EXPECT_EQ(refusal({item(QStringLiteral("Patta"), 1, 0.0)}, QStringLiteral("XEROX")), check); // total 0
}

TEST(EsavaiBillTest, LineProductsNearTheLimitsDoNotWrap)
{
    // 9999999.999 x 999999999.99 is about 10^16 rupees: a 64-bit product of
    // thousandths and paise would wrap; the bill total then fails its limit.
    const QString check = QStringLiteral("Check bill items, government cost, total and received amount");
    // Quantity and price are each within their own limits, so the refusal has to come from the
    // bill check and not from the line check. The raw product is about 10^21, while qint64 ends
    // near 9.2 x 10^18.
    EXPECT_EQ(refusal({item(QStringLiteral("Bulk"), 9999999.999, 999999999.99)}), check);
    const EsavaiMoney::Bill atLimit =
        EsavaiMoney::bill({item(QStringLiteral("Bulk"), 1, 999999999.99)}, QStringLiteral("XEROX"), 0, 0, 0);
    EXPECT_EQ(atLimit.grandTotal, 99999999999);
}

} // namespace
