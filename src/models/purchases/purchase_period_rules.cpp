/*
 * Turns a period name and the current moment into a date range, and tests whether a stored
 * purchase date falls within it.
 */
#include "models/purchases/purchase_period_rules.h"

#include "utils/calendar_period.h"
#include "utils/iso_date.h"

namespace erp {

PurchasePeriodRange PurchasePeriodRules::range(const QString &period, const QDateTime &now)
{
    using Span = CalendarPeriod::Span;
    const std::optional<Span> named =
        CalendarPeriod::spanNamed(period, {{"Day", Span::Day}, {"Week", Span::Week}, {"Month", Span::Month}});
    const Span span = named.value_or(Span::Year);
    // The date is taken after converting to local time, because a UTC moment near midnight can
    // belong to another local day.
    const CalendarPeriod window = CalendarPeriod::containing(span, now.toLocalTime().date());
    return {window.startMoment(), window.endMoment()};
}

std::optional<QDateTime> PurchasePeriodRules::parse(const QVariant &value)
{
    return IsoDate::parseDateTime(value);
}

bool PurchasePeriodRules::matches(const QString &period, const QVariant &purchaseDate, const QDateTime &now)
{
    const auto moment = parse(purchaseDate);
    // A date that cannot be parsed matches no period.
    return moment && range(period, now).contains(*moment);
}

} // namespace erp
