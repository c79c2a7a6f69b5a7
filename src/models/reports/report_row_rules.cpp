/*
 * Turns loosely typed stored values into numbers, ids, flags, folded text and days, giving a
 * fallback instead of an error when a value does not read. Most rules first take a value that
 * already has the right type and only then go through its text. The functions keep no state;
 * customerPaymentCounts() builds on active(), so receipts and bills share one meaning of
 * cancelled.
 */
#include "models/reports/report_row_rules.h"

#include "models/reports/report_day_text.h"
#include "utils/app_date.h"
#include "utils/money.h"

#include <cmath>

namespace erp {

double ReportRowRules::n(const QVariant &value)
{
    if (Lenient::isNumber(value))
        return value.toDouble();
    bool ok = false;
    const double parsed = Lenient::toText(value).trimmed().toDouble(&ok);
    return ok ? parsed : 0.0;
}

qint64 ReportRowRules::id(const QVariant &value)
{
    // Integers return here without passing through a double, which holds whole numbers exactly
    // only up to 2^53.
    if (Lenient::isInteger(value))
        return value.toLongLong();
    if (Lenient::isNumber(value)) {
        const double number = value.toDouble();
        // The range is tested before the cast because converting a double that does not fit a
        // qint64 is undefined. So -3.7 gives -3, while NaN, infinity and 1e19 give 0.
        return std::isfinite(number) && std::fabs(number) < 9.0e18 ? static_cast<qint64>(number) : 0;
    }
    bool ok = false;
    const qint64 parsed = Lenient::toText(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

bool ReportRowRules::active(const QVariant &status)
{
    // Only this exact word cancels: " cancelled " does, but "CANCELED" stays active.
    return Lenient::toText(status).trimmed().toUpper() != QLatin1String("CANCELLED");
}

bool ReportRowRules::cash(const QVariant &mode)
{
    return Lenient::toText(mode).trimmed().toUpper() == QLatin1String("CASH");
}

QString ReportRowRules::folded(const QVariant &value)
{
    return Lenient::toText(value).trimmed().toLower();
}

std::optional<QDate> ReportRowRules::day(const QVariant &value)
{
    // An invalid QDate ends here as no day and is not handed to the lenient reader.
    if (value.metaType().id() == QMetaType::QDate) {
        const QDate date = value.toDate();
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    // The plain form nearly every stored date has reads as its first ten
    // characters; the lenient reader, which asks the time zone, reads the rest.
    if (value.metaType().id() == QMetaType::QString) {
        if (const std::optional<QDate> plain = ReportDayText::plain(value.toString().toUtf8()))
            return plain;
    }
    const std::optional<QDateTime> moment = AppDate::parse(value);
    if (!moment)
        return std::nullopt;
    // The day as written: a zoned time keeps its own calendar fields.
    return moment->date();
}

bool ReportRowRules::customerPaymentCounts(qint64 billId, const std::optional<QVariant> &billStatus)
{
    // Without a named bill the status is not looked at, so a none status still counts here; for
    // bill 5 a none status gives false.
    if (billId < 1)
        return true;
    return billStatus && active(*billStatus);
}

} // namespace erp
