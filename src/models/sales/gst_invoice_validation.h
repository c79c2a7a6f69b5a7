#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace erp {

// The one rule for the items of a GST invoice: every item carries an HSN/SAC
// code and a GST rate from 0 to 100. Bills of any other type accept any item.
class GstInvoiceValidation {
public:
    static inline const QString kHsnMissing = QStringLiteral("Enter HSN/SAC for every GST invoice item.");
    static inline const QString kBadRate =
        QStringLiteral("Enter a GST rate between 0 and 100 for every GST invoice item (0 is allowed).");

    // The failure message of one item, or none when the item is acceptable.
    // The rate may be a number, a text or absent.
    static std::optional<QString> itemError(const QString &billType, const QString &hsnCode, const QVariant &rate);

    // Throws StateError with the first failing line's message; each line is
    // read by its `hsn_code` and `gst_percentage`.
    static void validate(const QString &billType, const QList<QVariantMap> &lines);

    // True when the bill type, trimmed and upper-cased, is "GST".
    static bool isGstBill(const QString &billType);
};

} // namespace erp
