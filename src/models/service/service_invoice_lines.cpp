/*
 * Converts saved part and labour rows into one common line map, whose "qty", "rate" and
 * "gst_percentage" feed the invoice figures. The "source" key written by fromPart and fromLabour
 * is what isLabour later reads to tell the two apart. The remaining functions read a line's serial
 * numbers and GST rate for storage or display.
 */
#include "models/service/service_invoice_lines.h"

#include "utils/money.h"
#include "utils/row_value.h"

#include <QStringList>

namespace erp {

namespace {

// Listed by priority: serialValue returns the first of these keys that is present.
const QString kSerialKeys[] = {QStringLiteral("serial_numbers"), QStringLiteral("serial_number"),
                               QStringLiteral("serials")};

QString unitOf(const QVariantMap &row)
{
    const QString unit = RowValue::trimmedText(row, QStringLiteral("unit"));
    return unit.isEmpty() ? QStringLiteral("NOS") : unit;
}

// Gives null for an absent rate instead of 0, because a 0 would look like a chosen rate and keep
// the figures from falling back to the page rate.
QVariant storedRate(const QVariantMap &row)
{
    const QVariant value = row.value(QStringLiteral("gst_percentage"));
    return Lenient::isPresent(value) ? value : QVariant();
}

} // namespace

QVariantMap ServiceInvoiceLines::fromPart(const QVariantMap &part)
{
    QVariantMap line;
    line.insert(QStringLiteral("source"), kPart);
    line.insert(QStringLiteral("source_id"), part.value(QStringLiteral("id")));
    line.insert(QStringLiteral("product_id"), part.value(QStringLiteral("product_id")));
    line.insert(QStringLiteral("description"), RowValue::text(part, QStringLiteral("product_name")));
    line.insert(QStringLiteral("qty"), Lenient::toDouble(part.value(QStringLiteral("quantity"))));
    line.insert(QStringLiteral("rate"), Lenient::toDouble(part.value(QStringLiteral("rate"))));
    line.insert(QStringLiteral("unit"), unitOf(part));
    line.insert(QStringLiteral("hsn_code"), RowValue::text(part, QStringLiteral("hsn_code")));
    line.insert(QStringLiteral("gst_percentage"), storedRate(part));
    line.insert(QStringLiteral("serial_numbers"), serialValue(part));
    return line;
}

QVariantMap ServiceInvoiceLines::fromLabour(const QVariantMap &labour)
{
    const QString description = RowValue::trimmedText(labour, QStringLiteral("description"));
    // Labour without a quantity counts as one unit, while a stored 0 stays 0 and is later refused
    // by the invoice's quantity check.
    const double quantity = RowValue::isPresent(labour, QStringLiteral("quantity"))
                                ? Lenient::toDouble(labour.value(QStringLiteral("quantity")))
                                : 1.0;
    // "total" wins over "amount" when both are present. Either one is read as the price of the
    // whole line, not of one unit.
    const QString amountKey =
        RowValue::isPresent(labour, QStringLiteral("total")) ? QStringLiteral("total") : QStringLiteral("amount");
    const double lineAmount = Lenient::toDouble(labour.value(amountKey));
    QVariantMap line;
    line.insert(QStringLiteral("source"), kLabour);
    line.insert(QStringLiteral("source_id"), labour.value(QStringLiteral("id")));
    line.insert(QStringLiteral("product_id"), QVariant());
    line.insert(QStringLiteral("description"), description.isEmpty()
                                                   ? QStringLiteral("Labour")
                                                   : RowValue::text(labour, QStringLiteral("description")));
    line.insert(QStringLiteral("qty"), quantity);
    // Turns the line price into a unit rate, since the figures multiply it by the quantity again:
    // 500 for 2 gives 250. With a quantity of 0 the amount is kept as it is to avoid dividing by
    // zero.
    line.insert(QStringLiteral("rate"), quantity > 0 ? lineAmount / quantity : lineAmount);
    line.insert(QStringLiteral("unit"), unitOf(labour));
    line.insert(QStringLiteral("hsn_code"), RowValue::text(labour, QStringLiteral("hsn_code")));
    line.insert(QStringLiteral("gst_percentage"), storedRate(labour));
    return line;
}

bool ServiceInvoiceLines::isLabour(const QVariantMap &line)
{
    return RowValue::text(line, QStringLiteral("source")) == kLabour;
}

// Hands the value back in its stored type, list or text. When none of the keys is present the
// result is an empty string, not a null.
QVariant ServiceInvoiceLines::serialValue(const QVariantMap &line)
{
    for (const QString &key : kSerialKeys) {
        if (RowValue::isPresent(line, key))
            return line.value(key);
    }
    return QString();
}

QString ServiceInvoiceLines::serialDisplay(const QVariantMap &line)
{
    const QVariant value = serialValue(line);
    // A value that is not a list is shown as its own trimmed text. Lists are joined below with
    // blank entries skipped, so "A1", "" and "B2" show as "A1, B2".
    if (value.metaType().id() != QMetaType::QVariantList && value.metaType().id() != QMetaType::QStringList)
        return Lenient::toText(value).trimmed();
    QStringList parts;
    for (const QVariant &entry : value.toList()) {
        const QString text = Lenient::toText(entry).trimmed();
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(QStringLiteral(", "));
}

QString ServiceInvoiceLines::gstText(const QVariantMap &line)
{
    const QVariant value = line.value(QStringLiteral("gst_percentage"));
    // Shows that the line has no rate of its own, even though the figures would use the page rate
    // for it.
    if (!Lenient::isNumber(value))
        return QStringLiteral("Required");
    const double rate = value.toDouble();
    // Whole rates keep one decimal place, as "18.0".
    return rate == static_cast<double>(static_cast<qint64>(rate)) ? QString::number(rate, 'f', 1)
                                                                  : QString::number(rate, 'g', 15);
}

} // namespace erp
