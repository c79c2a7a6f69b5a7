/*
 * Reads follow-up dates, orders follow-ups, sorts leads into reminder filters and decides whether
 * a reminder may still be changed. parseDate is the shared base: validation, ordering and filters
 * all go through it, so they accept the same spellings. The filters look at open leads and compare
 * the lead's next follow-up with the day passed in as today. No state is kept between calls.
 */
#include "models/crm/crm_followup_rules.h"

#include "utils/app_date.h"
#include "utils/calendar_period.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QRegularExpression>

namespace erp {

namespace {

// Ids are compared as whole numbers read from their text; unreadable is none.
std::optional<qint64> idOf(const QVariant &value)
{
    bool ok = false;
    const qint64 id = Lenient::toText(value).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

qint64 idOrZero(const QVariant &value)
{
    return idOf(value).value_or(0);
}

} // namespace

std::optional<QDate> CrmFollowupRules::parseDate(const QVariant &value)
{
    const QString text = Lenient::toText(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;

    // Day-first text has to fill the whole value, while the ISO pattern below also allows a time
    // after the day.
    static const QRegularExpression dayFirst(QStringLiteral("^([0-9]{2})-([0-9]{2})-([0-9]{4})$"));
    static const QRegularExpression isoStart(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:$|[T ])"));

    int year = 0;
    int month = 0;
    int day = 0;
    const QRegularExpressionMatch dayMatch = dayFirst.match(text);
    if (dayMatch.hasMatch()) {
        day = dayMatch.captured(1).toInt();
        month = dayMatch.captured(2).toInt();
        year = dayMatch.captured(3).toInt();
    } else {
        const QRegularExpressionMatch isoMatch = isoStart.match(text);
        // The pattern checks just the start of the text, so the full parse is needed to reject a
        // bad remainder such as "2025-03-09Tabc".
        if (!isoMatch.hasMatch() || !IsoDate::parseDateTime(text))
            return std::nullopt;
        // The written calendar day; a time or zone after it does not move it.
        year = isoMatch.captured(1).toInt();
        month = isoMatch.captured(2).toInt();
        day = isoMatch.captured(3).toInt();
    }
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const QDate date(year, month, day);
    // The range test above lets 31-02-2025 through; QDate rejects it here.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString CrmFollowupRules::requireDate(const QString &text, bool optional)
{
    // Blank text is accepted just for an optional date; for a required one it fails below as
    // unreadable.
    if (optional && text.trimmed().isEmpty())
        return QStringLiteral("");
    // A year outside 1900-2199 is no date a follow-up can be due on.
    const std::optional<QDate> date = parseDate(QVariant(text));
    if (!date || !InputBounds::isDateInRange(*date))
        throw FormatError(QStringLiteral("Please select a valid follow-up date."));
    return AppDate::display(*date);
}

bool CrmFollowupRules::isOpenLead(const QVariantMap &lead)
{
    const QString status = Lenient::toText(lead.value(QStringLiteral("status"))).trimmed().toLower();
    // Any status other than these two counts as open, a blank one included.
    return status != QLatin1String("won") && status != QLatin1String("lost");
}

int CrmFollowupRules::compareFollowups(const QVariantMap &a, const QVariantMap &b)
{
    const std::optional<QDate> dateA = parseDate(a.value(QStringLiteral("follow_up_date")));
    const std::optional<QDate> dateB = parseDate(b.value(QStringLiteral("follow_up_date")));
    // Rows with a readable date sort ahead of rows without one; equal dates, or two missing ones,
    // are settled by the lower id.
    if (dateA && !dateB)
        return -1;
    if (!dateA && dateB)
        return 1;
    if (dateA && dateB && *dateA != *dateB)
        return *dateA < *dateB ? -1 : 1;
    const qint64 idA = idOrZero(a.value(QStringLiteral("id")));
    const qint64 idB = idOrZero(b.value(QStringLiteral("id")));
    if (idA == idB)
        return 0;
    return idA < idB ? -1 : 1;
}

QStringList CrmFollowupRules::matchingReminders(const QVariantMap &lead, const QDate &today)
{
    if (!isOpenLead(lead))
        return {};
    const std::optional<QDate> reminder = parseDate(lead.value(QStringLiteral("next_follow_up")));
    if (!reminder)
        return {};
    // The tests are independent, so one reminder can carry several labels: one due today gets
    // "Today", "This Week" and "This Month", and one from yesterday can be both "Overdue" and
    // "This Week".
    QStringList passed;
    if (*reminder < today)
        passed.append(QStringLiteral("Overdue"));
    if (*reminder == today)
        passed.append(QStringLiteral("Today"));
    if (*reminder == today.addDays(1))
        passed.append(QStringLiteral("Tomorrow"));
    if (CalendarPeriod::containing(CalendarPeriod::Span::Week, today).contains(*reminder))
        passed.append(QStringLiteral("This Week"));
    if (CalendarPeriod::containing(CalendarPeriod::Span::Month, today).contains(*reminder))
        passed.append(QStringLiteral("This Month"));
    return passed;
}

bool CrmFollowupRules::matchesReminder(const QVariantMap &lead, const QString &filter, const QDate &today)
{
    // "All" is tested first, so it also lets through closed leads and leads without a date, which
    // get no labels.
    return filter == QLatin1String("All") || matchingReminders(lead, today).contains(filter);
}

bool CrmFollowupRules::matchesReminder(const QVariantMap &lead, const QString &filter)
{
    return matchesReminder(lead, filter, QDate::currentDate());
}

bool CrmFollowupRules::canChangeReminder(const QVariantMap &lead, const QVariantMap &followup,
                                         const QList<QVariantMap> &followups)
{
    if (!isOpenLead(lead))
        return false;
    // A follow-up without a readable id cannot be ranked against the others, so it is refused.
    const std::optional<qint64> id = idOf(followup.value(QStringLiteral("id")));
    if (!id)
        return false;
    if (Lenient::toText(followup.value(QStringLiteral("status"))) == QLatin1String("Completed"))
        return false;
    for (const QVariantMap &other : followups) {
        // Just the newest follow-up may change: with ids 4, 7 and 9, number 7 is refused because
        // of 9. Unreadable ids count as 0 and do not block a positive one.
        if (idOrZero(other.value(QStringLiteral("id"))) > *id)
            return false;
    }
    // The two dates are compared as stored text, so "09-03-2025" and "2025-03-09" do not match
    // although they name the same day.
    return Lenient::toText(followup.value(QStringLiteral("next_follow_up_date"))) ==
           Lenient::toText(lead.value(QStringLiteral("next_follow_up")));
}

} // namespace erp
