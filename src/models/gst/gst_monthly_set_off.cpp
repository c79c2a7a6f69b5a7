/*
 * Settles GST month by month, handing the credit one month leaves unused to the next, so every
 * result depends on the months before it. The closing credit is read off the last link of the same
 * chain, which keeps the two in step. Months travel as a single int that sorts by calendar, made
 * from a stored date and turned back into text for display.
 */
#include "models/gst/gst_monthly_set_off.h"

#include "models/gst/gst_filing_filter.h"

#include <QDate>

#include <algorithm>

namespace erp {

namespace {

GstHeads plus(const GstHeads &a, const GstHeads &b)
{
    return {a.igst + b.igst, a.cgst + b.cgst, a.sgst + b.sgst};
}

} // namespace

QList<GstMonthSetOff> GstMonthlySetOff::chain(const GstHeads &broughtForward, QList<GstMonthHeads> months)
{
    // Month -1 sorts ahead of the dated months, so rows without a date are settled first and their
    // leftover credit flows into the first dated month.
    std::stable_sort(months.begin(), months.end(),
                     [](const GstMonthHeads &a, const GstMonthHeads &b) { return a.month < b.month; });
    QList<GstMonthSetOff> chained;
    GstHeads carried = broughtForward;
    for (const GstMonthHeads &month : std::as_const(months)) {
        // A repeated month is settled again as a whole from its own broughtForward. Using
        // `carried` would count the first part's credit twice, as it already holds what that part
        // left.
        if (!chained.isEmpty() && chained.last().month == month.month) {
            GstMonthSetOff &same = chained.last();
            same.output = plus(same.output, month.output);
            same.credit = plus(same.credit, month.credit);
            same.setOff = GstTaxSetOff::settle(same.output, plus(same.credit, same.broughtForward));
            carried = same.setOff.carriedForward;
            continue;
        }
        GstMonthSetOff next{month.month, month.output, month.credit, carried, {}};
        next.setOff = GstTaxSetOff::settle(month.output, plus(month.credit, carried));
        carried = next.setOff.carriedForward;
        chained.append(next);
    }
    return chained;
}

GstHeads GstMonthlySetOff::carriedForward(const GstHeads &broughtForward, const QList<GstMonthHeads> &months)
{
    const QList<GstMonthSetOff> chained = chain(broughtForward, months);
    return chained.isEmpty() ? broughtForward : chained.last().setOff.carriedForward;
}

int GstMonthlySetOff::monthOf(const QVariant &date)
{
    // A stored "yyyy-MM-dd" day, alone or with its time, is read from its
    // digits: a year's bills each carry a time of their own.
    if (date.metaType().id() == QMetaType::QString) {
        const QString text = date.toString();
        const auto digits = [&text](qsizetype from, qsizetype count) {
            int value = 0;
            for (qsizetype i = from; i < from + count; ++i) {
                const char16_t c = text.at(i).unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                value = value * 10 + (c - u'0');
            }
            return value;
        };
        // The length test comes first because `at` needs a valid index. "2026-04-15T10:30" gives
        // 2026 * 12 + 3 = 24315.
        if (text.size() >= 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-') &&
            (text.size() == 10 || text.at(10) == QLatin1Char('T') || text.at(10) == QLatin1Char(' '))) {
            const int year = digits(0, 4);
            const int month = digits(5, 2);
            const int day = digits(8, 2);
            if (year > 0 && month > 0 && day > 0 && QDate::isValid(year, month, day))
                return monthOf(year, month);
        }
    }
    // Other types, and text the digit path turned down, are left to the filter's own date reading.
    const std::optional<QDate> day = GstFilingFilterRules::day(date);
    return day ? monthOf(day->year(), day->month()) : -1;
}

QString GstMonthlySetOff::label(int month)
{
    if (month < 0)
        return QStringLiteral("No date");
    // Undoes the month number: 24315 % 12 = 3 picks the fourth name and 24315 / 12 = 2026 the
    // year.
    return GstFilingFilterRules::monthNames().at(month % 12) + QLatin1Char(' ') + QString::number(month / 12);
}

} // namespace erp
