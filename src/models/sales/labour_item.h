#pragma once

#include <QString>
#include <QVariantMap>

namespace erp {

// One labour / service line of a bill under entry; like a product line its
// rate includes GST, and its quantity may be fractional.
class LabourItem {
public:
    QString description;
    double quantity = 1.0;
    double rate = 0.0;
    QString hsnCode;
    double gstPercentage = 0.0;
    // The rate was typed, set in the HSN / GST editor or came from a stored
    // line; only then does it take part in the GST check.
    bool gstEntered = false;

    double total() const;
    double taxableAmount(bool gstBill) const;
    double gstAmount() const;

    // The bill_items record (no unit: the column's default applies).
    QVariantMap record(bool gstBill, bool interState = false) const;
};

} // namespace erp
