#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace erp {

// One row of the customer cash flow, read by column: a stored receipt, a
// read-only receipt derived from a bill, or a sale-return refund. The
// accounts walk hundreds of thousands of these, so they are plain fields,
// not maps; the values keep the storage class they were read with (a null
// branch stays apart from an empty one), and the amount is the lenient
// number of the stored value.
struct CustomerCashFlowRow {
    QVariant id;
    QVariant receiptNumber;
    QVariant customerId;
    QVariant billId;
    QVariant paymentDate;
    QVariant branch;
    QVariant financialYear;
    double amount = 0.0;
    QVariant paymentMode;
    QVariant referenceNumber;
    QVariant notes;
    // Empty for a stored receipt; "bill:<id>", "history:<id>" or
    // "return:<id>" for a derived one.
    QString derivedSource;

    static CustomerCashFlowRow fromMap(const QVariantMap &row);
    // The row keyed by column name as the screens read rows: a derived
    // receipt carries `_derived_source` and, unless it is a refund, no `id`.
    QVariantMap toMap() const;
};

} // namespace erp
