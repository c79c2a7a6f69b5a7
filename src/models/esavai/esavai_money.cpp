#include "models/esavai/esavai_money.h"

#include "utils/erp_error.h"

#include <QRegularExpression>
#include <QString>

#include <charconv>
#include <cmath>
#include <limits>

namespace erp {

namespace {

// The shortest text that reads back as the same double: "12.5", "0.285",
// "1e-07", "1e+21", "-0".
QString shortestText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

[[noreturn]] void tooLarge()
{
    throw StateError(QStringLiteral("Amount is too large"));
}

// 10^exponent, or none when it does not fit.
bool powerOfTen(int exponent, __int128 &result)
{
    result = 1;
    for (int i = 0; i < exponent; ++i) {
        result *= 10;
        if (result > std::numeric_limits<qint64>::max())
            return false;
    }
    return true;
}

} // namespace

qint64 EsavaiMoney::scaled(double value, int decimals)
{
    if (!std::isfinite(value) || value < 0.0)
        throw StateError(QStringLiteral("Enter a finite non-negative amount"));
    static const QRegularExpression plainDecimal(QStringLiteral("^([0-9]+)(?:\\.([0-9]+))?(?:e([+-]?[0-9]+))?$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = plainDecimal.match(shortestText(value));
    if (!match.hasMatch())
        throw StateError(QStringLiteral("Invalid decimal amount"));

    const QString digits = match.captured(1) + match.captured(2);
    const qint64 fractionDigits = match.captured(2).size();
    bool exponentOk = true;
    const qint64 exponent = match.captured(3).isEmpty() ? 0 : match.captured(3).toLongLong(&exponentOk);
    if (!exponentOk)
        throw StateError(QStringLiteral("Invalid decimal amount"));
    // A double has at most 17 significant digits, so the digits fit.
    bool digitsOk = false;
    const qint64 mantissa = digits.toLongLong(&digitsOk);
    if (!digitsOk)
        tooLarge();

    const qint64 shift = exponent + decimals - fractionDigits;
    if (shift >= 0) {
        if (mantissa == 0)
            return 0;
        __int128 factor = 0;
        if (shift > 18 || !powerOfTen(static_cast<int>(shift), factor))
            tooLarge();
        const __int128 result = static_cast<__int128>(mantissa) * factor;
        if (result > std::numeric_limits<qint64>::max())
            tooLarge();
        return static_cast<qint64>(result);
    }
    // Dropped digits round half up; beyond 18 of them nothing is left.
    if (-shift > 18)
        return 0;
    __int128 divisor = 0;
    powerOfTen(static_cast<int>(-shift), divisor);
    return static_cast<qint64>((static_cast<__int128>(mantissa) + divisor / 2) / divisor);
}

} // namespace erp
