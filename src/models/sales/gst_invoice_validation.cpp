/*
 * Checks bill lines before they are accepted on a GST invoice. validate reads each line and passes
 * it to itemError, which answers a message or nothing, and the first message ends the check as a
 * StateError. An empty list passes.
 */
#include "models/sales/gst_invoice_validation.h"

#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <cmath>

namespace erp {

namespace {

std::optional<double> rateNumber(const QVariant &rate)
{
    // An absent rate is kept apart from 0: it ends as kBadRate, while an entered 0 is accepted.
    if (!rate.isValid() || rate.isNull())
        return std::nullopt;
    if (Lenient::isNumber(rate))
        return rate.toDouble();
    bool ok = false;
    const double parsed = rate.toString().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return parsed;
}

} // namespace

bool GstInvoiceValidation::isGstBill(const QString &billType)
{
    return billType.trimmed().toUpper() == QLatin1String("GST");
}

std::optional<QString> GstInvoiceValidation::itemError(const QString &billType, const QString &hsnCode,
                                                       const QVariant &rate)
{
    if (!isGstBill(billType))
        return std::nullopt;
    // Tested before the rate, so an item lacking both reports the HSN code.
    if (hsnCode.trimmed().isEmpty())
        return kHsnMissing;
    const std::optional<double> number = rateNumber(rate);
    // The finite test is needed because a NaN is neither below 0 nor above 100 and would pass the
    // range checks.
    if (!number || !std::isfinite(*number) || *number < 0.0 || *number > 100.0)
        return kBadRate;
    return std::nullopt;
}

void GstInvoiceValidation::validate(const QString &billType, const QList<QVariantMap> &lines)
{
    for (const QVariantMap &line : lines) {
        const QString hsnText = RowValue::text(line, QStringLiteral("hsn_code"));
        if (const auto error = itemError(billType, hsnText, line.value(QStringLiteral("gst_percentage"))))
            throw StateError(*error);
    }
}

} // namespace erp
