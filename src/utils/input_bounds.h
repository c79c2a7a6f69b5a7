#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace erp {

// The limits every store puts on the money, quantities, dates and times it
// writes, checked before its transaction opens: a value outside them can never
// be right, and every report and upload after it would read it. Stored rows are
// not checked again; readers stay lenient.
//
// The predicates are shared by stores whose own sentence (and failure kind) is
// fixed; the require* forms throw ArgumentError with "<field> ..." sentences.
class InputBounds {
public:
    // Well above any shop's stock, far below where a double loses whole units.
    static constexpr double kMaximumQuantity = 1000000000.0;
    // Rupees: a hundred crore, above any one expense, loan, salary or
    // advance of a small shop, yet exact to the paisa in a double.
    static constexpr double kMaximumAmount = 1000000000.0;
    // A hundred years of monthly instalments.
    static constexpr qint64 kMaximumTenureMonths = 1200;
    // A financial year of four and two digits ("1900-01" to "2199-00").
    static QDate firstDate() { return QDate(1900, 1, 1); }
    static QDate lastDate() { return QDate(2199, 12, 31); }

    // The number a value stands for as the stores read it: a number as it is
    // (NaN and infinities included), a text parsed as a decimal ("inf" and
    // "nan" too); none for a missing, NULL, blank or non-numeric value.
    static std::optional<double> numberOf(const QVariant &value);
    // A row's number as numberOf reads it, 0 when none: unlike the lenient
    // reading a NaN stays NaN, so a store's own check can refuse it.
    static double realOf(const QVariantMap &row, const QString &key);

    static bool isAmount(double value);
    static bool isNonNegativeAmount(double value);
    static bool isQuantity(double value);
    // Finite and at most kMaximumAmount either side of zero.
    static bool isWithinAmountLimit(double value);
    // "<field> cannot be more than 1,000,000,000.": stores whose other
    // refusals are of their own kind throw it as that kind.
    static QString amountLimitSentence(const QString &field);
    static bool isDateInRange(const QDate &date);
    // A calendar date of the lenient ISO reader (IsoDate) inside the range.
    static std::optional<QDate> dateOf(const QString &text);
    // A real time of day: "H:mm" or "H:mm:ss" on the 24-hour clock, or
    // "h:mm AM"/"h:mm PM" as a time picker shows it.
    static bool isTimeOfDay(const QString &text);

    // "<field> must be a valid amount." for NaN and infinities.
    static void requireAmount(double value, const QString &field);
    // Also "<field> must be a non-negative amount." below 0.
    static void requireNonNegativeAmount(double value, const QString &field);
    // "<field> must be a valid quantity." for NaN and infinities, "<field>
    // cannot be more than 1,000,000,000." above the limit.
    static void requireQuantity(double value, const QString &field);
    // amountLimitSentence for a finite value beyond kMaximumAmount either side
    // of zero; NaN and infinities are left to requireAmount's sentence.
    static void requireAmountWithinLimit(double value, const QString &field);
    // "<field> is not a valid date." unless the text is a date of IsoDate in
    // the range; answers the date.
    static QDate requireDate(const QString &text, const QString &field);
    // "<field> is not a valid date." for a date outside the range.
    static void requireDateInRange(const QDate &date, const QString &field);
    // "<field> is not a valid time." unless isTimeOfDay.
    static void requireTime(const QString &text, const QString &field);

    // The same checks on a row's value; a missing, NULL or blank value passes
    // (it means none, or 0, to the store).
    static void requireAmount(const QVariantMap &row, const QString &key, const QString &field);
    static void requireNonNegativeAmount(const QVariantMap &row, const QString &key, const QString &field);
    static void requireQuantity(const QVariantMap &row, const QString &key, const QString &field);
    static void requireAmountWithinLimit(const QVariantMap &row, const QString &key, const QString &field);
    static void requireDate(const QVariantMap &row, const QString &key, const QString &field);
    static void requireTime(const QVariantMap &row, const QString &key, const QString &field);
};

} // namespace erp
