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
    std::stable_sort(months.begin(), months.end(),
                     [](const GstMonthHeads &a, const GstMonthHeads &b) { return a.month < b.month; });
    QList<GstMonthSetOff> chained;
    GstHeads carried = broughtForward;
    for (const GstMonthHeads &month : std::as_const(months)) {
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
    const std::optional<QDate> day = GstFilingFilterRules::day(date);
    return day ? monthOf(day->year(), day->month()) : -1;
}

QString GstMonthlySetOff::label(int month)
{
    if (month < 0)
        return QStringLiteral("No date");
    return GstFilingFilterRules::monthNames().at(month % 12) + QLatin1Char(' ') + QString::number(month / 12);
}

} // namespace erp
