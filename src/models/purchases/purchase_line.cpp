/*
 * Keeps a purchase row as typed text and derives its figures from that text on each call, with no
 * cached results. The two strict readers, readDecimal and readWhole, feed the quantity, price and
 * percentage getters, which feed the taxable amount, the GST and the total. Edits to a product,
 * name, price or quantity change the texts and linked data directly. fromMap turns a stored item
 * into texts, and toMap turns the row back into values for the stores.
 */
#include "models/purchases/purchase_line.h"

#include "models/customers/customer_entry_rules.h"
#include "models/products/product_unit.h"
#include "models/sales/bill_line_tax.h"
#include "utils/json_writer.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

#include <QRegularExpression>

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

QString PurchaseLine::storedNumberText(const QVariant &value)
{
    if (!Lenient::isPresent(value))
        return {};
    if (Lenient::isNumber(value))
        return JsonWriter::text(JsonWriter::value(value));
    return Lenient::toText(value);
}

QVariantMap PurchaseSerialEntry::toMap() const
{
    return {{QStringLiteral("serial_number"), serialNumber}, {QStringLiteral("barcode"), barcode}};
}

std::optional<double> PurchaseLine::readDecimal(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // Text such as "1e999" fits the pattern but overflows a double, so the result is checked as
    // well.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> PurchaseLine::readWhole(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    // A long run of digits fits the pattern yet may not fit 64 bits; that gives none rather than a
    // clipped number.
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

qint64 PurchaseLine::quantity() const
{
    return readWhole(quantityText).value_or(0);
}

// The -1 keeps a missing price apart from a typed 0: taxableAmount counts it as 0, while
// PurchaseEntryCheck refuses the row.
double PurchaseLine::purchaseRate() const
{
    return readDecimal(rateText).value_or(-1.0);
}

double PurchaseLine::gstPercentage() const
{
    return readDecimal(gstText).value_or(0.0);
}

std::optional<double> PurchaseLine::salePrice() const
{
    return readDecimal(salePriceText);
}

std::optional<double> PurchaseLine::saleMarkupPercentage() const
{
    return readDecimal(markupText);
}

bool PurchaseLine::hasValidOptionalPrices() const
{
    if (!salePriceText.trimmed().isEmpty() && !salePrice())
        return false;
    return markupText.trimmed().isEmpty() || saleMarkupPercentage().has_value();
}

// The price includes GST, so quantity times price is the gross figure from which the taxable part
// is taken. A negative price, including the -1 for unreadable text, counts as 0 here to keep the
// row total from going below zero while the user is still typing.
double PurchaseLine::taxableAmount() const
{
    const double q = static_cast<double>(quantity());
    const double g = gstPercentage();
    const double rate = purchaseRate();
    const double r = rate >= 0 ? rate : 0.0;
    return BillLineTax::gstBillTaxable(q * r, g);
}

double PurchaseLine::gstAmount() const
{
    return taxableAmount() * gstPercentage() / 100;
}

// For a taxable amount of 100 at 18 percent, gstAmount is 18, each half is 9 and total is 118.
double PurchaseLine::cgst() const
{
    return taxableAmount() * gstPercentage() / 100 / 2;
}

double PurchaseLine::total() const
{
    const double taxable = taxableAmount();
    return taxable + taxable * gstPercentage() / 100;
}

// A price of 100 and a sale price of 125 give the markup "25.00". A price of 0 is left alone
// because it is the divisor.
void PurchaseLine::recalculateMarkupFromSalePrice()
{
    const std::optional<double> sale = salePrice();
    const double rate = purchaseRate();
    if (!sale || rate <= 0)
        return;
    markupText = MoneyText::fixed2((*sale - rate) / rate * 100);
}

// The reverse step: a price of 100 and a markup of 25 give "125.00". Nothing is divided by the
// price here, so 0 is allowed and only a negative or unreadable price stops it.
void PurchaseLine::recalculateSalePriceFromMarkup()
{
    const std::optional<double> markup = saleMarkupPercentage();
    const double rate = purchaseRate();
    if (!markup || rate < 0)
        return;
    salePriceText = MoneyText::fixed2(rate * (1 + *markup / 100));
}

// Name, unit, HSN and GST are overwritten even if the user had typed them, but a typed purchase
// price is kept.
void PurchaseLine::selectProduct(const Product &chosen)
{
    product = chosen;
    unit = chosen.unit;
    name = chosen.name;
    hsnText = chosen.hsnCode;
    gstText = MoneyText::fixed2(chosen.gstPercentage);
    if (rateText.trimmed().isEmpty())
        rateText = MoneyText::fixed2(chosen.purchasePrice);
    // A typed markup also blocks the product's sale price, since the recalculation below would
    // otherwise replace that markup.
    if (salePriceText.trimmed().isEmpty() && markupText.trimmed().isEmpty() && chosen.salePrice > 0)
        salePriceText = MoneyText::fixed2(chosen.salePrice);
    // This has to come last, because it reads the purchase and sale prices settled above.
    recalculateMarkupFromSalePrice();
}

void PurchaseLine::setName(const QString &typed)
{
    // The comparison is exact, so a change of case or an added space also unlinks the product. The
    // unit, HSN and GST texts copied from it stay in the row.
    name = typed;
    if (product && typed != product->name)
        product.reset();
}

void PurchaseLine::trimSerialsToQuantity()
{
    // An unreadable quantity counts as 0 and so clears the entries. Otherwise the list only
    // shrinks: three entries at quantity 2 keep the first two, and one entry at quantity 2 is not
    // padded.
    const qint64 units = quantity();
    if (units <= 0)
        serialEntries.clear();
    else if (serialEntries.size() > units)
        serialEntries.resize(units);
}

// For a linked product, the name, category, codes and minimum stock come from the product and not
// from the row's texts. Unit, quantity, prices and GST come from the row in either case.
QVariantMap PurchaseLine::toMap() const
{
    QVariantMap line;
    // A linked product without an id gives a null id, just as an unlinked row does.
    line.insert(QStringLiteral("product_id"), product && product->id ? QVariant(*product->id) : QVariant());
    line.insert(QStringLiteral("product_name"), product ? product->name : CustomerEntryRules::cleanName(name));
    line.insert(QStringLiteral("category"), product ? product->category : kDefaultCategory);
    line.insert(QStringLiteral("sku"), product ? product->sku : QString());
    line.insert(QStringLiteral("barcode"), product ? product->barcode : QString());
    line.insert(QStringLiteral("hsn_code"), product ? product->hsnCode : hsnText.trimmed());
    line.insert(QStringLiteral("minimum_stock"), product ? product->minimumStock : qint64(0));
    line.insert(QStringLiteral("unit"), unit);
    line.insert(QStringLiteral("quantity"), quantity());
    line.insert(QStringLiteral("purchase_rate"), purchaseRate());
    // This stays a null value for an untracked line. With entries, it becomes their serial numbers
    // joined by ", ", and an entry that has only a barcode appears in serial_entries alone.
    QVariant serialText;
    QVariantList entries;
    if (!serialEntries.isEmpty()) {
        QStringList serials;
        for (const PurchaseSerialEntry &entry : serialEntries) {
            if (!entry.serialNumber.isEmpty())
                serials.append(entry.serialNumber);
            entries.append(entry.toMap());
        }
        serialText = serials.join(QStringLiteral(", "));
    }
    line.insert(QStringLiteral("serial_number"), serialText);
    line.insert(QStringLiteral("serial_entries"), entries);
    const std::optional<double> sale = salePrice();
    const std::optional<double> markup = saleMarkupPercentage();
    // An unset sale price or markup is passed as null, which keeps it distinct from a typed 0.
    line.insert(QStringLiteral("sale_price"), sale ? QVariant(*sale) : QVariant());
    line.insert(QStringLiteral("sale_markup_percentage"), markup ? QVariant(*markup) : QVariant());
    line.insert(QStringLiteral("taxable_amount"), taxableAmount());
    line.insert(QStringLiteral("gst_percentage"), gstPercentage());
    line.insert(QStringLiteral("cgst"), cgst());
    line.insert(QStringLiteral("sgst"), sgst());
    line.insert(QStringLiteral("igst"), 0.0);
    line.insert(QStringLiteral("total"), total());
    return line;
}

QString PurchaseLine::totalText() const
{
    return MoneyText::screen(total());
}

// The item's own name, HSN and unit win over the product's, which only fill in when the item has
// none. A missing quantity becomes 1, and a missing price or GST becomes 0.
PurchaseLine PurchaseLine::fromMap(const QVariantMap &item, const std::optional<Product> &product)
{
    PurchaseLine line;
    line.isNew = false;
    line.product = product;
    const QString itemName = RowValue::text(item, QStringLiteral("product_name"));
    line.name = !itemName.isEmpty() ? itemName : (product ? product->name : QString());
    const QVariant quantity = item.value(QStringLiteral("quantity"));
    line.quantityText = QString::number(Lenient::isPresent(quantity) ? Lenient::toInt(quantity) : 1);
    const QVariant rate = item.value(QStringLiteral("purchase_rate"));
    // With "0" a missing stored price reads as 0; blank text would read as -1 and be refused by
    // the entry check.
    line.rateText = Lenient::isPresent(rate) ? storedNumberText(rate) : QStringLiteral("0");
    const QString hsn = RowValue::text(item, QStringLiteral("hsn_code"));
    line.hsnText = !hsn.isEmpty() ? hsn : (product ? product->hsnCode : QString());
    const QVariant gst = item.value(QStringLiteral("gst_percentage"));
    line.gstText = Lenient::isPresent(gst) ? storedNumberText(gst) : QStringLiteral("0");
    line.salePriceText = storedNumberText(item.value(QStringLiteral("sale_price")));
    line.markupText = storedNumberText(item.value(QStringLiteral("sale_markup_percentage")));
    const QString itemUnit = RowValue::text(item, QStringLiteral("unit"));
    // normalize throws for a unit it cannot make canonical, so rebuilding a row can throw too.
    // With neither an item nor a product unit, the result is "NOS".
    line.unit = ProductUnit::normalize(!itemUnit.isEmpty() ? itemUnit : (product ? product->unit : QString()));
    const QVariant entries = item.value(QStringLiteral("serial_entries"));
    // Another type of value is ignored, as are list elements that are not maps, so the row then
    // has fewer tracked units or none.
    if (entries.typeId() == QMetaType::QVariantList) {
        for (const QVariant &element : entries.toList()) {
            if (element.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap entry = element.toMap();
            line.serialEntries.append({RowValue::text(entry, QStringLiteral("serial_number")),
                                       RowValue::text(entry, QStringLiteral("barcode"))});
        }
    }
    return line;
}

} // namespace erp
