/*
 * Checks how amounts are spelled out in Indian words and how they are printed as digits. Whole
 * sentences come from a parameterized table, while the helpers numberToWords and underHundred and
 * the refused inputs have tests of their own. The MoneyText tests then run the same amounts
 * through the screen, PDF and workbook forms, so that a change to the rounding in one of them
 * shows up against the others.
 */
#include "utils/amount_in_words.h"
#include "utils/erp_error.h"
#include "utils/money_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace erp {
namespace {

struct WordsCase {
    double amount;
    const char *words;
};

// The amount names the case ("1250000", "minus_5_5"), so a failed case keeps
// its name from run to run.
std::string caseName(const ::testing::TestParamInfo<WordsCase> &entry)
{
    // Fifteen significant digits keep the large amounts out of exponent form: 123456789012 stays
    // whole, where the default six digits would give 1.23457e+11. The loop then replaces the minus
    // and the point, as GoogleTest takes only letters, digits and underscores in a case name.
    // Names must also be unique, so the same amount cannot be listed twice.
    const std::string name = QString::number(entry.param.amount, 'g', 15).toStdString();
    std::string out;
    for (const char c : name) {
        if (c == '-')
            out += "minus_";
        else if (c == '.')
            out += '_';
        else
            out += c;
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WordsCase. Without it a failure would print the raw bytes of the struct, including a pointer
// that changes between runs.
void PrintTo(const WordsCase &value, std::ostream *out)
{
    *out << QString::number(value.amount, 'g', 15).toStdString();
}

class AmountInWordsTable : public ::testing::TestWithParam<WordsCase> {};

TEST_P(AmountInWordsTable, WritesTheAmountInIndianWords)
{
    EXPECT_EQ(AmountInWords::amountInWords(GetParam().amount), QString::fromUtf8(GetParam().words));
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, AmountInWordsTable,
    ::testing::Values(
        WordsCase{2345.67, "Two Thousand Three Hundred Forty Five Rupees and Sixty Seven Paise Only"},
        WordsCase{1000000000, "One Hundred Crore Rupees Only"}, WordsCase{1, "One Rupees Only"},
        WordsCase{0, "Zero Rupees Only"}, WordsCase{0.5, "Zero Rupees and Fifty Paise Only"},
        WordsCase{105, "One Hundred Five Rupees Only"}, WordsCase{100000, "One Lakh Rupees Only"},
        WordsCase{1250000, "Twelve Lakh Fifty Thousand Rupees Only"}, WordsCase{100000000, "Ten Crore Rupees Only"},
        // The hundredths are rounded: 1.15 is stored a little below 1.15.
        WordsCase{1.15, "One Rupees and Fifteen Paise Only"}, WordsCase{20, "Twenty Rupees Only"},
        WordsCase{0.9, "Zero Rupees and Ninety Paise Only"},
        WordsCase{19.99, "Nineteen Rupees and Ninety Nine Paise Only"},
        WordsCase{99999.01, "Ninety Nine Thousand Nine Hundred Ninety Nine Rupees and One Paise Only"},
        WordsCase{10101010, "One Crore One Lakh One Thousand Ten Rupees Only"},
        WordsCase{123456789012.0,
                  "Twelve Thousand Three Hundred Forty Five Crore Sixty Seven Lakh Eighty Nine Thousand Twelve "
                  "Rupees Only"},
        // Fractions that round up to a whole rupee carry into the rupees.
        WordsCase{1.999, "Two Rupees Only"}, WordsCase{99.996, "One Hundred Rupees Only"},
        // A negative amount reads as the words of its size after "Minus".
        WordsCase{-5, "Minus Five Rupees Only"}, WordsCase{-5.5, "Minus Five Rupees and Fifty Paise Only"},
        WordsCase{-0.001, "Zero Rupees Only"}),
    caseName);

TEST(AmountInWords, NumberToWordsReadsEveryIndianUnit)
{
    EXPECT_EQ(AmountInWords::numberToWords(0), QStringLiteral("Zero"));
    EXPECT_EQ(AmountInWords::numberToWords(-42), QStringLiteral("Minus Forty Two"));
    EXPECT_EQ(AmountInWords::numberToWords(1000), QStringLiteral("One Thousand"));
    EXPECT_EQ(AmountInWords::numberToWords(110), QStringLiteral("One Hundred Ten"));
    EXPECT_EQ(AmountInWords::numberToWords(9999999), QStringLiteral("Ninety Nine Lakh Ninety Nine Thousand Nine "
                                                                    "Hundred Ninety Nine"));
    EXPECT_EQ(AmountInWords::numberToWords(10000000), QStringLiteral("One Crore"));
    // Above a crore the count of crores is itself written in Indian units: 10^13 / 10^7 = 10^6,
    // which is ten lakh.
    EXPECT_EQ(AmountInWords::numberToWords(10000000000000LL), QStringLiteral("Ten Lakh Crore"));
    // The smallest qint64 has no positive counterpart in the type, so negating it directly would
    // overflow. Only the sign word is checked here.
    EXPECT_TRUE(AmountInWords::numberToWords(std::numeric_limits<qint64>::min()).startsWith(QLatin1String("Minus ")));
}

TEST(AmountInWords, UnderHundredHasNoHyphensAndNothingForZero)
{
    // Zero gives an empty text here, unlike numberToWords, which writes "Zero".
    EXPECT_EQ(AmountInWords::underHundred(0), QString());
    EXPECT_EQ(AmountInWords::underHundred(13), QStringLiteral("Thirteen"));
    EXPECT_EQ(AmountInWords::underHundred(19), QStringLiteral("Nineteen"));
    EXPECT_EQ(AmountInWords::underHundred(40), QStringLiteral("Forty"));
    EXPECT_EQ(AmountInWords::underHundred(42), QStringLiteral("Forty Two"));
    EXPECT_EQ(AmountInWords::underHundred(99), QStringLiteral("Ninety Nine"));
}

TEST(AmountInWords, RefusesAmountsThatCannotBeCounted)
{
    EXPECT_THROW(AmountInWords::amountInWords(std::numeric_limits<double>::infinity()), ArgumentError);
    EXPECT_THROW(AmountInWords::amountInWords(std::numeric_limits<double>::quiet_NaN()), ArgumentError);
    // Finite, but beyond the qint64 range of about 9.2e18, so it is refused just like infinity and
    // NaN.
    EXPECT_THROW(AmountInWords::amountInWords(1e20), ArgumentError);
}

TEST(MoneyText, PrefixesRupeesAndKeepsTwoDecimals)
{
    EXPECT_EQ(MoneyText::pdf(2345.5), QStringLiteral("Rs. 2345.50"));
    EXPECT_EQ(MoneyText::pdf(0), QStringLiteral("Rs. 0.00"));
    EXPECT_EQ(MoneyText::pdf(-5), QStringLiteral("Rs. -5.00"));
    EXPECT_EQ(MoneyText::pdf(1234567.891), QStringLiteral("Rs. 1234567.89"));
    // 0.125 is exact in binary and so a true tie; rounding half to even would give 0.12.
    EXPECT_EQ(MoneyText::pdf(0.125), QStringLiteral("Rs. 0.13"));
    EXPECT_EQ(MoneyText::pdf(10.996), QStringLiteral("Rs. 11.00"));
}

TEST(MoneyText, RupeeSignDirectlyBeforeTheAmountRoundedAwayFromZero)
{
    // 2.675 is stored slightly below its decimal value; the added 1e-12 lifts it clearly over the
    // half, so 2.68 is due under either reading. -0.125 is an exact tie and moves away from zero
    // to -0.13.
    const struct {
        double amount;
        const char *shown;
    } cases[] = {{1250, "₹1250.00"},       {250.5, "₹250.50"}, {-5, "₹-5.00"},    {1234567.891, "₹1234567.89"},
                 {2.675 + 1e-12, "₹2.68"}, {-0.125, "₹-0.13"}, {-0.001, "₹0.00"}, {0, "₹0.00"}};
    for (const auto &c : cases)
        EXPECT_EQ(MoneyText::screen(c.amount), QString::fromUtf8(c.shown)) << c.amount;
}

// Every medium reads an amount by the same rule: half a paisa away from
// zero as the decimal was typed, and nothing that rounds to zero keeps a minus.
TEST(MoneyText, ScreenPdfWorkbookAndFieldAgreeOnRoundingAndTheMinus)
{
    // The digits are shared by the text forms and each form adds only its prefix; cell is the same
    // amount as the number a workbook stores. NaN is expected to read as zero everywhere instead
    // of being refused as it is in words.
    const struct {
        double amount;
        const char *digits;
        double cell;
    } cases[] = {
        {125000, "125000.00", 125000},
        {1234.565, "1234.57", 1234.57},
        {-1234.565, "-1234.57", -1234.57},
        {0.125, "0.13", 0.13},
        {-0.001, "0.00", 0},
        {-0.0, "0.00", 0},
        {-300, "-300.00", -300},
        {10.996, "11.00", 11},
        {std::numeric_limits<double>::quiet_NaN(), "0.00", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        const QString digits = QString::fromLatin1(c.digits);
        EXPECT_EQ(MoneyText::fixed2(c.amount), digits);
        EXPECT_EQ(MoneyText::screen(c.amount), QStringLiteral("₹") + digits);
        EXPECT_EQ(MoneyText::pdf(c.amount), QStringLiteral("Rs. ") + digits);
        const double cell = MoneyText::workbook(c.amount);
        EXPECT_DOUBLE_EQ(cell, c.cell);
        // -0.0 compares equal to 0.0, so the check above cannot tell them apart; only the sign bit
        // shows a leftover minus.
        EXPECT_FALSE(std::signbit(cell) && cell == 0.0) << "a workbook cell of -0";
    }
    // Rows and fields read leniently; paise as they are kept.
    EXPECT_EQ(MoneyText::screen(QVariant(QStringLiteral(" 99.5 "))), QStringLiteral("₹99.50"));
    // Text that is no number counts as zero and does not throw.
    EXPECT_EQ(MoneyText::screen(QVariant(QStringLiteral("abc"))), QStringLiteral("₹0.00"));
    // Whole paise are divided by 100: -1250 becomes -12.50.
    EXPECT_EQ(MoneyText::screenPaise(-1250), QStringLiteral("₹-12.50"));
}

} // namespace
} // namespace erp
