/*
 * Works out a bill's GST and its revenue without GST from a row map, and the branch name to show.
 * Revenue builds on the GST figure, so both treat the bill type alike.
 */
#include "models/reports/business_report_rules.h"

#include "models/company/head_office_place.h"
#include "utils/money.h"

namespace erp {

QString BusinessReportRules::branchName(const QVariant &value, const QString &headOfficeTown)
{
    return HeadOfficePlace::shownName(value, headOfficeTown);
}

double BusinessReportRules::salesGst(const QVariantMap &bill)
{
    const QString type = Lenient::toText(bill.value(QStringLiteral("bill_type"))).trimmed().toUpper();
    // Case and outer spaces don't matter, so " gst " counts.
    if (type != QLatin1String("GST"))
        return 0.0;
    return number(bill.value(QStringLiteral("gst_total")));
}

double BusinessReportRules::salesRevenue(const QVariantMap &bill)
{
    const double revenue = number(bill.value(QStringLiteral("grand_total"))) - salesGst(bill);
    // A total of 100 with GST of 118 gives -18, so the subtotal is used.
    if (revenue >= 0.0)
        return revenue;
    // Inconsistent rows whose GST exceeds the total.
    return number(bill.value(QStringLiteral("subtotal")));
}

double BusinessReportRules::number(const QVariant &value)
{
    return Lenient::toDouble(value);
}

} // namespace erp
