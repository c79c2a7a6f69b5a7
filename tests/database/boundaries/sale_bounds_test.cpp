/*
 * Checks the limits on dates and quantities when a sale is posted. The first test spoils the bill
 * date, the payment date or a line quantity and expects an exact refusal with nothing written. The
 * second posts sales at the limits and checks the financial year worked out from the date.
 */
#include "database/boundaries/refusal_check.h"
#include "support/sales_fixture.h"

namespace erp::test {
namespace {

class SaleBoundsTest : public SalesDatabaseTest {};

TEST_F(SaleBoundsTest, BillDatesOutsideTheRangeAndHugeQuantitiesAreRefused)
{
    const qint64 productId = addProduct(QStringLiteral("Camera"), 10);
    const QList<QVariantMap> lines = {productLine(productId, QStringLiteral("Camera"), 1, 100.0)};
    // Copied into a list because the shared array is constant and one more date, well formed but
    // far too early, is added here.
    QList<BadDate> dates(std::begin(kBadDates), std::end(kBadDates));
    dates.append(BadDate{"year 1", "0001-01-01"});
    for (const BadDate &date : dates) {
        SCOPED_TRACE(date.name);
        const QString text = QString::fromUtf8(date.text);
        expectRefusedUnchanged(
            *db, [&] { sell(lines, billValues(QStringLiteral("BILL"), 100.0, 100.0, QVariant(), text)); },
            QStringLiteral("Bad state: The bill date \"%1\" is not a valid date. Use the form yyyy-MM-dd.").arg(text));
        // The bill date is left at its default here, so only the payment date can cause the
        // refusal.
        QVariantMap paidOn = billValues(QStringLiteral("BILL"), 100.0, 100.0);
        paidOn.insert(QStringLiteral("payment_date"), text);
        expectRefusedUnchanged(
            *db, [&] { sell(lines, paidOn); },
            QStringLiteral("Bad state: The payment date \"%1\" is not a valid date. Use the form yyyy-MM-dd.")
                .arg(text));
    }
    // One line is labour and the other a product, so the limit has to hold for both kinds.
    for (const QVariantMap &line :
         {labourLine(QStringLiteral("Cabling"), 1e15), productLine(productId, QStringLiteral("Camera"), 1e15)}) {
        expectRefusedUnchanged(
            *db, [&] { sell({line}, billValues(QStringLiteral("BILL"), 100.0)); },
            QStringLiteral("Bad state: Item quantity cannot be more than 1,000,000,000."));
    }
}

TEST_F(SaleBoundsTest, EdgeDatesLargeQuantitiesAndDiscountLinesPost)
{
    // The financial year starts on 1 April: 1900-01-01 still belongs to 1899-00, while 1900-04-01
    // opens 1900-01. The second part is the last two digits of the closing year, so 2199 to 2200
    // gives 2199-00.
    const struct {
        const char *date;
        const char *financialYear;
    } edges[] = {{"1900-01-01", "1899-00"}, {"1900-04-01", "1900-01"}, {"2199-12-31", "2199-00"}};
    for (const auto &edge : edges) {
        SCOPED_TRACE(edge.date);
        const CustomerDocumentResult result =
            sell({labourLine(QStringLiteral("Cabling"), 1000000000, 0.01)},
                 billValues(QStringLiteral("BILL"), 0.0, QVariant(), QVariant(), QString::fromLatin1(edge.date)));
        EXPECT_EQ(result.document.value(QStringLiteral("financial_year")).toString(),
                  QString::fromLatin1(edge.financialYear));
    }
    // A negative rate is a discount line, not an impossible number.
    const CustomerDocumentResult discounted =
        sell({labourLine(QStringLiteral("Cabling"), 1, 500.0), labourLine(QStringLiteral("Discount"), 1, -50.0)},
             billValues(QStringLiteral("BILL"), 450.0));
    // 500.0 less 50.0 gives the 450.0 billed, and the discount remains a line of its own.
    EXPECT_EQ(discounted.lines.size(), 2);
}

} // namespace
} // namespace erp::test
