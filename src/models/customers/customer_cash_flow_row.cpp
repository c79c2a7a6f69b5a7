/*
 * Carries a cash flow row from a map keyed by column name to plain fields and back. Both
 * directions use the same column names, so a column added to only one of them is lost on a round
 * trip. Values pass through as the variants they were read with, except the amount and the derived
 * source.
 */
#include "models/customers/customer_cash_flow_row.h"

#include "utils/money.h"

namespace erp {

CustomerCashFlowRow CustomerCashFlowRow::fromMap(const QVariantMap &row)
{
    CustomerCashFlowRow out;
    out.id = row.value(QStringLiteral("id"));
    out.receiptNumber = row.value(QStringLiteral("receipt_number"));
    out.customerId = row.value(QStringLiteral("customer_id"));
    out.billId = row.value(QStringLiteral("bill_id"));
    out.paymentDate = row.value(QStringLiteral("payment_date"));
    out.branch = row.value(QStringLiteral("branch"));
    out.financialYear = row.value(QStringLiteral("financial_year"));
    // From here on the amount is a double, so toMap() writes a number even when the column held
    // text.
    out.amount = Lenient::toDouble(row.value(QStringLiteral("amount")));
    out.paymentMode = row.value(QStringLiteral("payment_mode"));
    out.referenceNumber = row.value(QStringLiteral("reference_number"));
    out.notes = row.value(QStringLiteral("notes"));
    out.derivedSource = Lenient::toText(row.value(QStringLiteral("_derived_source")));
    return out;
}

QVariantMap CustomerCashFlowRow::toMap() const
{
    QVariantMap row;
    // A stored receipt keeps its id key even when the id is invalid, while a derived one gets the
    // key only with a valid id.
    if (derivedSource.isEmpty() || id.isValid())
        row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("receipt_number"), receiptNumber);
    row.insert(QStringLiteral("customer_id"), customerId);
    row.insert(QStringLiteral("bill_id"), billId);
    row.insert(QStringLiteral("payment_date"), paymentDate);
    row.insert(QStringLiteral("branch"), branch);
    row.insert(QStringLiteral("financial_year"), financialYear);
    row.insert(QStringLiteral("amount"), amount);
    row.insert(QStringLiteral("payment_mode"), paymentMode);
    row.insert(QStringLiteral("reference_number"), referenceNumber);
    row.insert(QStringLiteral("notes"), notes);
    if (!derivedSource.isEmpty())
        row.insert(QStringLiteral("_derived_source"), derivedSource);
    return row;
}

} // namespace erp
