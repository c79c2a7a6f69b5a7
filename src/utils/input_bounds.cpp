/*
 * Checks numbers, dates and times against fixed limits and throws an ArgumentError naming the
 * field when one does not fit. The work runs in three layers: predicates answer yes or no, the
 * require forms on a plain value turn a no into a sentence, and the require forms on a row first
 * read the value and pass it on only when there is one. Nothing is stored between calls, so the
 * checks can run in any order.
 */
#include "utils/input_bounds.h"

#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QMetaType>
#include <QRegularExpression>

#include <cmath>

namespace erp {

namespace {

// Trimmed, so a text of spaces alone counts as blank and the row forms of requireDate and
// requireTime let it pass.
QString presentText(const QVariantMap &row, const QString &key)
{
    return Lenient::toText(row.value(key)).trimmed();
}

} // namespace

std::optional<double> InputBounds::numberOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::QString: {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(parsed) : std::nullopt;
    }
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    // Types without a case, a bool among them, count as no number even where QVariant could
    // convert them.
    default:
        return std::nullopt;
    }
}

double InputBounds::realOf(const QVariantMap &row, const QString &key)
{
    return numberOf(row.value(key)).value_or(0.0);
}

bool InputBounds::isAmount(double value)
{
    return std::isfinite(value);
}

bool InputBounds::isNonNegativeAmount(double value)
{
    // The finite test is needed for positive infinity, which would pass the comparison with zero.
    return std::isfinite(value) && value >= 0.0;
}

bool InputBounds::isQuantity(double value)
{
    // The limit holds on both sides of zero, and a value exactly at it is accepted.
    return std::isfinite(value) && std::fabs(value) <= kMaximumQuantity;
}

bool InputBounds::isWithinAmountLimit(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaximumAmount;
}

QString InputBounds::amountLimitSentence(const QString &field)
{
    return field + QStringLiteral(" cannot be more than 1,000,000,000.");
}

bool InputBounds::isDateInRange(const QDate &date)
{
    // Both end days are inside the range. An invalid date is refused first.
    return date.isValid() && date >= firstDate() && date <= lastDate();
}

std::optional<QDate> InputBounds::dateOf(const QString &text)
{
    // A date-time text is accepted too and gives its local day, so for a zoned text the range is
    // checked after conversion to local time.
    const std::optional<QDate> date = IsoDate::parseDate(text);
    if (!date || !isDateInRange(*date))
        return std::nullopt;
    return date;
}

bool InputBounds::isTimeOfDay(const QString &text)
{
    // Minutes and seconds need two digits, so "9:05" fits and "9:5" does not. The pattern is built
    // once, on the first call.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?(?:\\s*([AaPp][Mm]))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const int second = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    const bool twelveHour = !match.captured(4).isEmpty();
    // With AM or PM the hour runs from 1 to 12, so "0:30" is a time but "0:30 AM" and "13:05 PM"
    // are not. The pattern admits no sign, so the 24-hour case needs no lower bound.
    const bool hourFits = twelveHour ? hour >= 1 && hour <= 12 : hour <= 23;
    return hourFits && minute <= 59 && second <= 59;
}

void InputBounds::requireAmount(double value, const QString &field)
{
    if (!isAmount(value))
        throw ArgumentError(field + QStringLiteral(" must be a valid amount."));
}

void InputBounds::requireNonNegativeAmount(double value, const QString &field)
{
    if (!isNonNegativeAmount(value))
        throw ArgumentError(field + QStringLiteral(" must be a non-negative amount."));
}

void InputBounds::requireQuantity(double value, const QString &field)
{
    // Tested before isQuantity, which also fails for NaN and infinities and would give them the
    // sentence about the limit.
    if (!std::isfinite(value))
        throw ArgumentError(field + QStringLiteral(" must be a valid quantity."));
    if (!isQuantity(value))
        throw ArgumentError(field + QStringLiteral(" cannot be more than 1,000,000,000."));
}

void InputBounds::requireAmountWithinLimit(double value, const QString &field)
{
    // Without the finite test NaN would be refused here with the wrong sentence. A caller that
    // must refuse it as well calls requireAmount too.
    if (std::isfinite(value) && !isWithinAmountLimit(value))
        throw ArgumentError(amountLimitSentence(field));
}

QDate InputBounds::requireDate(const QString &text, const QString &field)
{
    const std::optional<QDate> date = dateOf(text);
    if (!date)
        throw ArgumentError(field + QStringLiteral(" is not a valid date."));
    return *date;
}

void InputBounds::requireDateInRange(const QDate &date, const QString &field)
{
    if (!isDateInRange(date))
        throw ArgumentError(field + QStringLiteral(" is not a valid date."));
}

void InputBounds::requireTime(const QString &text, const QString &field)
{
    if (!isTimeOfDay(text))
        throw ArgumentError(field + QStringLiteral(" is not a valid time."));
}

void InputBounds::requireAmount(const QVariantMap &row, const QString &key, const QString &field)
{
    // NaN counts as a number for numberOf, so it reaches the check and is refused rather than
    // skipped as absent.
    if (const std::optional<double> number = numberOf(row.value(key)))
        requireAmount(*number, field);
}

void InputBounds::requireNonNegativeAmount(const QVariantMap &row, const QString &key, const QString &field)
{
    if (const std::optional<double> number = numberOf(row.value(key)))
        requireNonNegativeAmount(*number, field);
}

void InputBounds::requireQuantity(const QVariantMap &row, const QString &key, const QString &field)
{
    // A numeric text is checked like a number: "2e9" is read as 2,000,000,000 and refused.
    if (const std::optional<double> number = numberOf(row.value(key)))
        requireQuantity(*number, field);
}

void InputBounds::requireAmountWithinLimit(const QVariantMap &row, const QString &key, const QString &field)
{
    if (const std::optional<double> number = numberOf(row.value(key)))
        requireAmountWithinLimit(*number, field);
}

void InputBounds::requireDate(const QVariantMap &row, const QString &key, const QString &field)
{
    const QString text = presentText(row, key);
    // Only the throw matters here; the date that the text form answers is dropped.
    if (!text.isEmpty())
        requireDate(text, field);
}

void InputBounds::requireTime(const QVariantMap &row, const QString &key, const QString &field)
{
    const QString text = presentText(row, key);
    if (!text.isEmpty())
        requireTime(text, field);
}

} // namespace erp
