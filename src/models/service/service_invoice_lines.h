#pragma once

#include <QString>
#include <QVariantMap>

namespace erp {

// The lines of a service invoice, built from a job card's spare parts and
// labour rows as maps whose keys the figures, the preview and the save read:
// source ("part" / "labour"), source_id, product_id, description, qty, rate
// (GST-inclusive), unit, hsn_code, gst_percentage (as stored, may be absent)
// and, for parts, serial_numbers.
class ServiceInvoiceLines {
public:
    static inline const QString kPart = QStringLiteral("part");
    static inline const QString kLabour = QStringLiteral("labour");

    static QVariantMap fromPart(const QVariantMap &part);
    // A labour row keeps its line total: rate = total / quantity when the
    // quantity is above 0, else the total itself.
    static QVariantMap fromLabour(const QVariantMap &labour);

    static bool isLabour(const QVariantMap &line);
    // The serial numbers under a line: a list joined with ", " (entries
    // trimmed, empty ones dropped), any other value as trimmed text.
    static QString serialDisplay(const QVariantMap &line);
    // The raw serial value of a line (serial_numbers, serial_number, serials).
    static QVariant serialValue(const QVariantMap &line);
    // The line's own GST rate as the item list shows it ("18.0", "12.5"), or
    // "Required" when it carries none.
    static QString gstText(const QVariantMap &line);
};

} // namespace erp
