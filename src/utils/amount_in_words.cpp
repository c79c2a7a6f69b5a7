/*
 * Writes rupee amounts and whole numbers in words. Both entry points settle the sign first and
 * pass an unsigned size to wordsOf, which splits it into units and calls itself for the count
 * before each unit. The last two digits go to underHundred.
 */
#include "utils/amount_in_words.h"

#include "utils/erp_error.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace erp {

namespace {

// Paise are counted in a qint64; beyond this the hundredths of a double are no
// longer exact, and a bill total never comes near it.
constexpr double kLargestAmount = 1e13;

} // namespace

QString AmountInWords::amountInWords(double amount)
{
    if (!std::isfinite(amount) || std::fabs(amount) >= kLargestAmount)
        throw ArgumentError(QStringLiteral("Amount is out of range for words"));
    const bool negative = amount < 0;
    const double size = std::fabs(amount);
    double rupees = std::floor(size);
    // Rounding absorbs the binary error of the fraction: 2345.67 leaves about 0.67, which becomes
    // 67 paise.
    double paise = std::round((size - rupees) * 100.0);
    // 1.999 gives 1 rupee and 100 paise, which becomes "Two Rupees Only".
    if (paise >= 100.0) {
        rupees += 1.0;
        paise = 0.0;
    }
    QString text = wordsOf(static_cast<quint64>(rupees)) + QStringLiteral(" Rupees");
    if (paise > 0)
        text += QStringLiteral(" and ") + wordsOf(static_cast<quint64>(paise)) + QStringLiteral(" Paise");
    text += QStringLiteral(" Only");
    // "Minus Zero" makes no sense for an amount that rounds to nothing.
    if (negative && (rupees > 0 || paise > 0))
        text.prepend(QStringLiteral("Minus "));
    return text;
}

QString AmountInWords::numberToWords(qint64 n)
{
    // The size is computed in unsigned arithmetic because negating the lowest qint64 would
    // overflow.
    if (n < 0)
        return QStringLiteral("Minus ") + wordsOf(0 - static_cast<quint64>(n));
    return wordsOf(static_cast<quint64>(n));
}

QString AmountInWords::wordsOf(quint64 n)
{
    if (n == 0)
        return QStringLiteral("Zero");
    struct Unit {
        quint64 size;
        QLatin1String name;
    };
    static const std::array<Unit, 4> units{{
        {10000000, QLatin1String("Crore")},
        {100000, QLatin1String("Lakh")},
        {1000, QLatin1String("Thousand")},
        {100, QLatin1String("Hundred")},
    }};
    QStringList parts;
    // The units must run from largest to smallest, since each one works on the remainder of the
    // one before: 2345 gives "Two Thousand", then 345 gives "Three Hundred", and 45 is left.
    for (const Unit &unit : units) {
        if (n >= unit.size) {
            // The count is smaller than n, so the recursion ends. Only the crore count can exceed
            // 99.
            parts << wordsOf(n / unit.size) + QLatin1Char(' ') + unit.name;
            n %= unit.size;
        }
    }
    // What is left is 1 to 99. A zero remainder adds nothing, so 200 reads "Two Hundred".
    if (n > 0)
        parts << underHundred(static_cast<int>(n));
    return parts.join(QLatin1Char(' '));
}

QString AmountInWords::underHundred(int n)
{
    static const std::array<const char *, 20> ones{
        "",    "One",    "Two",    "Three",    "Four",     "Five",    "Six",     "Seven",     "Eight",    "Nine",
        "Ten", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
    static const std::array<const char *, 10> tens{"",      "",      "Twenty",  "Thirty", "Forty",
                                                   "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
    if (n < 0 || n > 99)
        return {};
    if (n < 20)
        return QLatin1String(ones[static_cast<size_t>(n)]);
    // 42 takes "Forty" from index 4 and "Two" from index 2; 40 stops after the tens.
    QString text = QLatin1String(tens[static_cast<size_t>(n / 10)]);
    if (n % 10 != 0)
        text += QLatin1Char(' ') + QLatin1String(ones[static_cast<size_t>(n % 10)]);
    return text;
}

} // namespace erp
