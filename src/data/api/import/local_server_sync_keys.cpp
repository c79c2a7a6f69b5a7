/*
 * Turns loosely typed server rows and local master records into comparable keys, so both sides can
 * be matched without sharing ids. Local and server products go through the same productKey, and
 * customers through the same customerKey, so a normalisation change there affects both sides at
 * once. The row readers give an empty text or 0 instead of failing on an unusable value. An empty
 * key means "cannot be matched" and is left out of the counts.
 */
#include "data/api/import/local_server_sync_keys.h"

#include "models/customers/customer.h"
#include "models/customers/customer_entry_rules.h"
#include "models/products/product.h"
#include "models/products/product_entry_rules.h"
#include "models/server/ostrel_json.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace erp {

using json = nlohmann::ordered_json;

QString LocalServerSyncKeys::_rowText(const json &value)
{
    return value.is_null() ? QString() : OstrelJson::textForm(value).trimmed();
}

qint64 LocalServerSyncKeys::_rowInt(const json &value)
{
    // Unsigned values are checked first, because one above the signed maximum would turn negative
    // when converted.
    if (value.is_number_unsigned()) {
        const quint64 number = value.get<quint64>();
        return number > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(number);
    }
    if (value.is_number_float()) {
        // Truncation goes toward zero: 12.9 gives 12 and -3.7 gives -3. The upper test is >=
        // because 2^63 itself is one past the largest qint64.
        const double number = std::trunc(value.get<double>());
        // Outside the 64-bit range the conversion would be undefined.
        if (!std::isfinite(number) || number < -9223372036854775808.0 || number >= 9223372036854775808.0) {
            return 0;
        }
        return static_cast<qint64>(number);
    }
    return OstrelJson::asInt(value);
}

double LocalServerSyncKeys::_rowDouble(const json &value)
{
    return OstrelJson::asDouble(value);
}

QString LocalServerSyncKeys::customerKey(const QString &mobile)
{
    return CustomerEntryRules::mobileKey(mobile);
}

QString LocalServerSyncKeys::productKey(const QString &barcode, const QString &sku)
{
    // The prefix keeps the two kinds apart, so a barcode 123 ("B:123") does not match an SKU 123
    // ("S:123"). Lower-casing makes both ignore case.
    const QString normalized = ProductEntryRules::normalizeBarcode(barcode);
    if (!normalized.isEmpty()) {
        return QStringLiteral("B:") + normalized.toLower();
    }
    const QString code = sku.trimmed().toLower();
    return code.isEmpty() ? QString() : QStringLiteral("S:") + code;
}

bool LocalServerSyncKeys::validCustomerKey(const QString &key)
{
    // Exactly ten digits, the first from 6 to 9; a ten-digit key starting with 5 fails, and so
    // does an empty one.
    static const QRegularExpression pattern(QStringLiteral("^[6-9][0-9]{9}$"));
    return pattern.match(key).hasMatch();
}

QString LocalServerSyncKeys::_localProductServerKey(const Product &product)
{
    return productKey(product.barcode, product.sku);
}

QString LocalServerSyncKeys::_productServerKey(const json &row)
{
    return productKey(OstrelJson::field(row, "barcode"), OstrelJson::field(row, "sku"));
}

QString LocalServerSyncKeys::_customerServerKey(const json &row)
{
    return customerKey(OstrelJson::field(row, "mobile"));
}

QString LocalServerSyncKeys::_productKey(const Product &product)
{
    // Unlike productKey this has no prefix and keeps the letter case, so the two results must not
    // be compared with each other.
    const QString normalized = ProductEntryRules::normalizeBarcode(product.barcode);
    return normalized.isEmpty() ? product.sku.trimmed() : normalized;
}

bool LocalServerSyncKeys::_productReady(const Product &product)
{
    return product.id.value_or(0) >= 1 && !product.name.trimmed().isEmpty() && !_productKey(product).isEmpty();
}

bool LocalServerSyncKeys::_customerReady(const Customer &customer)
{
    return customer.id.value_or(0) >= 1 && !customer.name.trimmed().isEmpty() &&
           validCustomerKey(customerKey(customer.mobile));
}

LocalServerRecord LocalServerSyncKeys::customerRecord(const json &row)
{
    LocalServerRecord record;
    record.id = _rowInt(OstrelJson::at(row, "id"));
    record.key = _customerServerKey(row);
    record.name = _rowText(OstrelJson::at(row, "name"));
    record.mobile = _rowText(OstrelJson::at(row, "mobile"));
    record.city = _rowText(OstrelJson::at(row, "city"));
    return record;
}

LocalServerRecord LocalServerSyncKeys::productRecord(const json &row)
{
    LocalServerRecord record;
    record.id = _rowInt(OstrelJson::at(row, "id"));
    // The key comes from the raw row, not from the cleaned fields below, and so follows the same
    // path as a local product's key.
    record.key = _productServerKey(row);
    record.name = _rowText(OstrelJson::at(row, "name"));
    record.sku = _rowText(OstrelJson::at(row, "sku"));
    record.barcode = ProductEntryRules::normalizeBarcode(OstrelJson::field(row, "barcode"));
    record.category = _rowText(OstrelJson::at(row, "category"));
    return record;
}

QHash<QString, int> LocalServerSyncKeys::_keyCounts(const QList<LocalServerRecord> &rows)
{
    QHash<QString, int> counts;
    for (const LocalServerRecord &row : rows) {
        // Rows without a key are skipped, otherwise unrelated records would count as duplicates of
        // one another.
        if (!row.key.isEmpty()) {
            ++counts[row.key];
        }
    }
    return counts;
}

} // namespace erp
