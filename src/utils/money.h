#pragma once

#include <QVariant>

#include <cmath>

namespace erp {

// Rupee arithmetic shared by every rule: paise rounding and the 0.01 tolerance.
class Money {
public:
    static constexpr double kTolerance = 0.01;

    // x100, round half away from zero, /100, as the decimal that was meant:
    // 1234.565 is held a hair below the half paisa, so a value within about
    // four units in the last place of the half counts as the half. Adding 0
    // turns -0 into 0.
    static double roundPaise(double rupees)
    {
        const double scaled = rupees * 100.0;
        const double nudge = std::fabs(scaled) * 1.0e-15;
        return std::round(scaled + (scaled < 0.0 ? -nudge : nudge)) / 100.0 + 0.0;
    }
    // Integer paise (or hundredths) of a rupee amount, half away from zero.
    // An amount that is not finite, or too large to hold in paise, is 0.
    static qint64 toPaise(double rupees)
    {
        const double scaled = rupees * 100.0;
        return std::isfinite(scaled) && std::fabs(scaled) < 9.0e18 ? static_cast<qint64>(std::llround(scaled)) : 0;
    }
    static double fromPaise(qint64 paise) { return static_cast<double>(paise) / 100.0; }
};

// The one lenient reading of numbers from rows and JSON: a number as it is,
// otherwise its text parsed as a decimal, otherwise 0.
class Lenient {
public:
    static double toDouble(const QVariant &value);
    // Integers: a real is truncated toward zero; a text is parsed as an integer,
    // then as a decimal (truncated); otherwise 0.
    static qint64 toInt(const QVariant &value);
    static QString toText(const QVariant &value);
    static bool isNumber(const QVariant &value);
    static bool isInteger(const QVariant &value);
    // Neither missing nor NULL.
    static bool isPresent(const QVariant &value) { return value.isValid() && !value.isNull(); }
};

} // namespace erp
