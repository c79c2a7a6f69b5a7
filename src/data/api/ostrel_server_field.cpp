/*
 * Holds the entry rules of the customer and product forms and checks typed text against them. Two
 * small builders turn table rows into field descriptions, fieldsOf() hands out the finished list
 * for a master, and validate() then judges one value by the flags of its own field. The lists are
 * built once and shared, so callers get a reference that stays valid.
 */
#include "data/api/ostrel_server_field.h"

#include <cmath>

namespace erp {

namespace {

// The maximum length is not optional here, so a field built this way has a length limit, while one
// from number() has none.
OstrelServerField text(const char *key, const char *label, int maxLength, bool required = false,
                       const char *defaultText = "")
{
    OstrelServerField field;
    field.key = QString::fromLatin1(key);
    field.label = QString::fromLatin1(label);
    field.maxLength = maxLength;
    field.required = required;
    field.defaultText = QString::fromLatin1(defaultText);
    return field;
}

// Without a maximum the field has no upper bound; the lower bound of zero is applied by validate()
// to every numeric field.
OstrelServerField number(const char *key, const char *label, bool whole = false,
                         std::optional<int> maximum = std::nullopt)
{
    OstrelServerField field;
    field.key = QString::fromLatin1(key);
    field.label = QString::fromLatin1(label);
    field.numeric = true;
    field.whole = whole;
    field.maximum = maximum;
    field.defaultText = QStringLiteral("0");
    return field;
}

} // namespace

// The first rule that fails decides the message. Only the trimmed text is judged, so a required
// field holding just spaces counts as empty.
std::optional<QString> OstrelServerField::validate(const std::optional<QString> &value) const
{
    const QString trimmed = value ? value->trimmed() : QString();
    if (required && trimmed.isEmpty()) {
        return label + QStringLiteral(" is required.");
    }
    // The size is counted in UTF-16 units, so a character outside the basic plane, such as an
    // emoji, uses two.
    if (maxLength && trimmed.size() > *maxLength) {
        return label + QStringLiteral(" must be at most ") + QString::number(*maxLength) +
               QStringLiteral(" characters.");
    }
    if (!numeric) {
        return std::nullopt;
    }
    bool ok = false;
    double parsed = 0;
    if (whole) {
        // Text such as "1.5" does not parse as an integer, so ok stays false and the whole-number
        // message follows.
        parsed = static_cast<double>(trimmed.toLongLong(&ok));
    } else {
        parsed = trimmed.toDouble(&ok);
    }
    if (ok && std::isfinite(parsed) && parsed >= 0 && (!maximum || parsed <= *maximum)) {
        return std::nullopt;
    }
    QString message =
        whole ? QStringLiteral("Enter a nonnegative whole number") : QStringLiteral("Enter a nonnegative number");
    if (maximum) {
        message += QStringLiteral(" up to ") + QString::number(*maximum);
    }
    return message + QLatin1Char('.');
}

const QList<OstrelServerField> &OstrelServerField::fieldsOf(OstrelServerMaster::Kind master)
{
    static const QList<OstrelServerField> customers = {
        text("name", "Name", 200, true),
        text("mobile", "Mobile", 50),
        text("whatsapp", "WhatsApp", 50),
        text("email", "Email", 250),
        text("address", "Address", 1000),
        text("city", "City", 150),
        text("gst", "GST", 50),
        text("customer_type", "Customer type", 100),
        number("opening_balance", "Opening balance"),
        text("balance_type", "Balance type", 50, false, "receivable"),
        text("opening_balance_type", "Opening balance type", 50, false, "RECEIVABLE"),
        number("credit_limit", "Credit limit"),
        text("notes", "Notes", 4000),
    };
    static const QList<OstrelServerField> products = {
        text("name", "Name", 250, true),
        text("category", "Category", 150),
        text("sku", "SKU", 150),
        text("barcode", "Barcode", 250),
        text("hsn_code", "HSN code", 100),
        number("purchase_price", "Purchase price"),
        number("sale_price", "Sale price"),
        number("gst_percentage", "GST percentage", false, 100),
        number("stock", "Stock", true),
        number("minimum_stock", "Minimum stock", true),
        text("supplier", "Supplier name", 250),
    };
    return master == OstrelServerMaster::customers ? customers : products;
}

} // namespace erp
