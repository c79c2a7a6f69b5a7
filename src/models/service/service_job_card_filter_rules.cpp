/*
 * Decides from a status text or a created date whether a job card falls under a chosen filter. The
 * two tests are independent and keep no state; the caller passes in the current time. An unknown
 * filter name restricts nothing, except that the date test still drops a card whose date cannot be
 * read.
 */
#include "models/service/service_job_card_filter_rules.h"

#include "models/service/service_job_card_status_rules.h"
#include "utils/calendar_period.h"
#include "utils/iso_date.h"

namespace erp {

bool ServiceJobCardFilterRules::matchesWorkflow(const QString &filter, const QString &status)
{
    const QString value = ServiceJobCardStatusRules::canonical(status);
    auto isOneOf = [&value](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (value == QLatin1String(name))
                return true;
        }
        return false;
    };
    // Pending works by exclusion, so a status that no list here names counts as pending. Filters
    // overlap: "Completed" is in both Pending and Ready, "Invoiced" in Ready but not in Pending.
    if (filter == QLatin1String("Pending"))
        return !isOneOf({"Invoiced", "Delivered", "Cancelled"});
    if (filter == QLatin1String("Work in Process"))
        return isOneOf({"New / Received", "Site Visit", "Work in Process", "Out Source"});
    if (filter == QLatin1String("Waiting"))
        return isOneOf({"Waiting for Parts", "Waiting for Customer Approval", "Waiting for Warranty"});
    if (filter == QLatin1String("Ready"))
        return isOneOf({"Completed", "Invoiced"});
    if (filter == QLatin1String("Delivery"))
        return value == QLatin1String("Delivered");
    if (filter == QLatin1String("Cancelled"))
        return value == QLatin1String("Cancelled");
    return true;
}

bool ServiceJobCardFilterRules::matchesDate(const QString &filter, const QVariant &createdAt, const QDateTime &now)
{
    if (filter == QLatin1String("All"))
        return true;
    // The local calendar day of the stamp; zoned stamps are moved to local time.
    const std::optional<QDate> day = IsoDate::parseDate(createdAt);
    if (!day)
        return false;

    // Windows are whole local calendar days, so they compare by date.
    using Span = CalendarPeriod::Span;
    const std::optional<Span> span = CalendarPeriod::spanNamed(
        filter, {{"Today", Span::Day}, {"Week", Span::Week}, {"Month", Span::Month}, {"Year", Span::Year}});
    if (!span)
        return true;
    // The current time is moved to local time as well, so both sides are local days. On a
    // Wednesday, Week drops a card from the Sunday before.
    return CalendarPeriod::containing(*span, now.toLocalTime().date()).contains(*day);
}

} // namespace erp
