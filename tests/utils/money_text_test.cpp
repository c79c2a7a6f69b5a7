/*
 * Pins how MoneyText prints amounts for each medium. fixed2() gives the bare two-decimal number,
 * and the screen, PDF and report forms show the same digits after their own mark, with any minus
 * following the mark. Other forms start from different input: integer paise for return notes, the
 * stored variant for amounts shown as held, and a shortened figure for dashboard tiles.
 */
#include "utils/money_text.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <limits>

namespace erp {
namespace {

// The forms of one amount in each medium that has a form of its own, and a
// field's text. An amount that rounds to nothing shows no minus in any of them.
TEST(MoneyTextForms, EachMediumPrintsTheRoundedAmountAfterItsMark)
{
    // Halves round away from zero, so 0.005 gives 0.01 and -0.005 gives -0.01, while -0.0049
    // becomes 0.00 and loses its minus. NaN and infinity print as 0.00.
    const struct {
        double amount;
        const char *field;
        const char *screen;
        const char *pdf;
        const char *reportPdf;
    } cases[] = {
        {1250, "1250.00", "₹1250.00", "Rs. 1250.00", "Rs 1250.00"},
        {1250.5, "1250.50", "₹1250.50", "Rs. 1250.50", "Rs 1250.50"},
        {-250, "-250.00", "₹-250.00", "Rs. -250.00", "Rs -250.00"},
        {-12.5, "-12.50", "₹-12.50", "Rs. -12.50", "Rs -12.50"},
        {1234567, "1234567.00", "₹1234567.00", "Rs. 1234567.00", "Rs 1234567.00"},
        {1234567.5, "1234567.50", "₹1234567.50", "Rs. 1234567.50", "Rs 1234567.50"},
        {1234.565, "1234.57", "₹1234.57", "Rs. 1234.57", "Rs 1234.57"},
        {0.005, "0.01", "₹0.01", "Rs. 0.01", "Rs 0.01"},
        {0.004, "0.00", "₹0.00", "Rs. 0.00", "Rs 0.00"},
        {-0.001, "0.00", "₹0.00", "Rs. 0.00", "Rs 0.00"},
        {-0.004, "0.00", "₹0.00", "Rs. 0.00", "Rs 0.00"},
        {-0.0049, "0.00", "₹0.00", "Rs. 0.00", "Rs 0.00"},
        {-0.005, "-0.01", "₹-0.01", "Rs. -0.01", "Rs -0.01"},
        {-0.0, "0.00", "₹0.00", "Rs. 0.00", "Rs 0.00"},
        {0, "0.00", "₹0.00", "Rs. 0.00", "Rs 0.00"},
        {std::numeric_limits<double>::quiet_NaN(), "0.00", "₹0.00", "Rs. 0.00", "Rs 0.00"},
        {-std::numeric_limits<double>::infinity(), "0.00", "₹0.00", "Rs. 0.00", "Rs 0.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(MoneyText::fixed2(c.amount), QString::fromUtf8(c.field));
        EXPECT_EQ(MoneyText::screen(c.amount), QString::fromUtf8(c.screen));
        EXPECT_EQ(MoneyText::pdf(c.amount), QString::fromUtf8(c.pdf));
        EXPECT_EQ(MoneyText::reportPdf(c.amount), QString::fromUtf8(c.reportPdf));
    }
}

TEST(MoneyTextForms, ReturnNotesPrintIntegerPaiseAfterInr)
{
    // Amounts below one rupee need both the padding and the sign: 5 paise is 0.05, and -1 is -0.01
    // even though its rupee part is zero.
    const std::pair<qint64, const char *> cases[] = {
        {125050, "INR 1250.50"}, {5, "INR 0.05"}, {0, "INR 0.00"}, {-1250, "INR -12.50"}, {-1, "INR -0.01"}};
    for (const auto &[paise, text] : cases)
        EXPECT_EQ(MoneyText::inrPaise(paise), QString::fromUtf8(text)) << paise;
}

// A stored amount prints as the row holds it: a whole real keeps its ".0"
// at every size (a lakh is no "1e+05"), an integer and a text stay as they are.
TEST(MoneyTextForms, StoredAmountsPrintAsTheRowHoldsThem)
{
    // The variant's type matters: the double 1500.0 prints "1500.0" and the integer 1500 prints
    // "1500". Text is not reformatted, so "1200.50" keeps its trailing zero.
    const struct {
        QVariant stored;
        const char *digits;
    } cases[] = {
        {QVariant(1500.0), "1500.0"},        {QVariant(100000.0), "100000.0"},
        {QVariant(1500000.0), "1500000.0"},  {QVariant(2345.5), "2345.5"},
        {QVariant(qlonglong(1500)), "1500"}, {QVariant(QStringLiteral("1200.50")), "1200.50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(MoneyText::screenAsStored(c.stored), QStringLiteral("₹") + QString::fromUtf8(c.digits));
        EXPECT_EQ(MoneyText::pdfAsStored(c.stored), QStringLiteral("Rs. ") + QString::fromUtf8(c.digits));
    }
    // A missing value leaves the mark alone, trailing space included, unless the caller passes a
    // second argument to print in its place.
    EXPECT_EQ(MoneyText::pdfAsStored(QVariant()), QStringLiteral("Rs. "));
    EXPECT_EQ(MoneyText::screenAsStored(QVariant(), QStringLiteral("0")), QStringLiteral("₹0"));
}

TEST(MoneyTextForms, DashboardTilesUseIndianUnits)
{
    // The unit is chosen before rounding: 99999.60 is below 100000, so it prints as whole rupees,
    // ₹100000, while 100000.0 prints as ₹1.00 L. 340000 / 100000 gives 3.40 L and 12500000 /
    // 10000000 gives 1.25 Cr. Negative amounts stay in whole rupees, and -0.4 rounds to a zero
    // without a minus.
    const std::pair<double, const char *> cases[] = {
        {45230.40, "₹45230"},      {99999.60, "₹100000"}, {100000.0, "₹1.00 L"}, {340000.0, "₹3.40 L"},
        {12500000.0, "₹1.25 Cr"},  {0.0, "₹0"},           {-0.4, "₹0"},          {0.5, "₹1"},
        {-2500000.0, "₹-2500000"},
    };
    for (const auto &[amount, text] : cases)
        EXPECT_EQ(MoneyText::screenCompact(amount), QString::fromUtf8(text)) << amount;
}

} // namespace
} // namespace erp
