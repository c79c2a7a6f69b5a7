#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace erp {

// Small rules on bills and branches that reports and printed documents share,
// so every column and header shows the same figure and the same branch name.
class BusinessReportRules {
public:
    // The head office (an empty branch, "head office" or "Kelvanur" in any
    // case) is shown under the town of the company profile (`headOfficeTown`,
    // "Kelvanur" when blank); others as their trimmed name.
    static QString branchName(const QVariant &value, const QString &headOfficeTown);
    // A sales bill's GST: its gst_total on GST bills, 0 otherwise.
    static double salesGst(const QVariantMap &bill);
    // A sales bill's total without GST; its subtotal when GST exceeds the total.
    static double salesRevenue(const QVariantMap &bill);

private:
    static double number(const QVariant &value);
};

} // namespace erp
