/*
 * Turns picked products, labour entries and typed edits into a list of lines, and works the totals
 * out of that list again on each call, so no figure goes stale after an edit. Typed numbers are
 * parsed by decimal() or wholeNumber(), and a line edit that does not parse leaves the line as it
 * was. baseOf() and gstOf() divide one line's amount, the totals add these up, and itemMaps() and
 * figureValues() shape the results for storage. GST type and discount are read at the time of the
 * call, so they must be set before figures are asked for.
 */
#include "models/sales/quotation_lines.h"

#include "models/products/product.h"
#include "models/sales/bill_line_tax.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

std::optional<double> decimal(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    // A fraction fails here instead of being cut: "3" gives 3, while "2.5" gives none.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<int> QuotationLines::addProduct(const Product &product, qint64 quantity)
{
    if (quantity <= 0)
        return std::nullopt;
    for (int i = 0; i < m_lines.size(); ++i) {
        QuotationLine &line = m_lines[i];
        // Labour lines and lines without an id never match, so they are not grown. With id 7 at
        // quantity 2, adding 3 more of product 7 makes 5 and returns that line's index.
        if (line.itemType == QuotationLine::kProduct && line.productId && line.productId == product.id) {
            line.quantity += quantity;
            return i;
        }
    }
    QuotationLine line;
    line.productId = product.id;
    line.productName = product.name;
    line.hsnCode = product.hsnCode;
    line.unit = product.unit;
    line.quantity = quantity;
    line.rate = product.salePrice;
    line.gstPercentage = product.gstPercentage;
    line.itemType = QuotationLine::kProduct;
    m_lines.append(line);
    return static_cast<int>(m_lines.size() - 1);
}

std::optional<QString> QuotationLines::labourError(const LabourEntry &entry)
{
    // An unreadable quantity becomes 0, so the one test for 0 or less below covers both cases.
    const qint64 quantity = wholeNumber(entry.quantity).value_or(0);
    const std::optional<double> rate = decimal(entry.rate);
    if (entry.description.trimmed().isEmpty() || quantity <= 0 || !rate || *rate < 0)
        return kLabourIncomplete;
    // Blank and unreadable GST are kept apart: blank means 0, while "abc" gives none and is
    // refused with the range sentence. Both ends are allowed, so 100 passes and 100.5 does not.
    const std::optional<double> gst = entry.gst.trimmed().isEmpty() ? std::optional<double>(0.0) : decimal(entry.gst);
    if (!gst || *gst < 0 || *gst > 100)
        return kLabourGstRange;
    return std::nullopt;
}

std::optional<QString> QuotationLines::addLabour(const LabourEntry &entry)
{
    if (const std::optional<QString> error = labourError(entry))
        return error;
    QuotationLine line;
    line.productName = entry.description.trimmed();
    line.hsnCode = entry.hsn.trimmed();
    line.unit = QStringLiteral("NOS");
    // labourError() has parsed these same texts, so the optionals hold values here. Any loosening
    // of its checks must be matched here, or an empty optional would be dereferenced.
    line.quantity = *wholeNumber(entry.quantity);
    line.rate = *decimal(entry.rate);
    line.gstPercentage = entry.gst.trimmed().isEmpty() ? 0.0 : *decimal(entry.gst);
    line.itemType = QuotationLine::kLabour;
    m_lines.append(line);
    return std::nullopt;
}

bool QuotationLines::setQuantityText(int index, const QString &text)
{
    const std::optional<qint64> quantity = wholeNumber(text);
    // The index tests come before m_lines[index] is read, and short-circuiting depends on that
    // order. False covers a refused text as well as an unchanged one: typing "3" over a quantity
    // of 3 answers false.
    if (index < 0 || index >= m_lines.size() || !quantity || *quantity <= 0 || m_lines[index].quantity == *quantity)
        return false;
    m_lines[index].quantity = *quantity;
    return true;
}

bool QuotationLines::setRateText(int index, const QString &text)
{
    const std::optional<double> rate = decimal(text);
    if (index < 0 || index >= m_lines.size() || !rate || *rate < 0 || m_lines[index].rate == *rate)
        return false;
    m_lines[index].rate = *rate;
    return true;
}

void QuotationLines::setUnit(int index, const QString &unit)
{
    if (index >= 0 && index < m_lines.size())
        m_lines[index].unit = unit;
}

void QuotationLines::remove(int index)
{
    if (index >= 0 && index < m_lines.size())
        m_lines.removeAt(index);
}

// baseOf() and gstOf() both ask this, so they agree on each line: an untaxed line has its whole
// amount as base and a GST of 0.
bool QuotationLines::isTaxed(const QuotationLine &line) const
{
    return !withoutTax() && line.gstPercentage > 0;
}

double QuotationLines::baseOf(const QuotationLine &line) const
{
    return isTaxed(line) ? BillLineTax::gstBillTaxable(line.amount(), line.gstPercentage) : line.amount();
}

double QuotationLines::gstOf(const QuotationLine &line) const
{
    return isTaxed(line) ? BillLineTax::gst(line.amount(), line.gstPercentage) : 0.0;
}

double QuotationLines::grossSubtotal() const
{
    double sum = 0;
    for (const QuotationLine &line : m_lines)
        sum += line.amount();
    return sum;
}

double QuotationLines::discountAmount() const
{
    const std::optional<double> typed = decimal(m_discountText);
    if (!typed)
        return m_loadedDiscount;
    // A negative discount would raise the total; it counts as none until the
    // user corrects it (Save refuses it).
    return std::max(0.0, *typed);
}

std::optional<QString> QuotationLines::discountError() const
{
    // Tests the number before discountAmount() raises it to 0; using that method here would hide a
    // typed -5. When the text is unreadable, the loaded discount is tested instead.
    const std::optional<double> typed = decimal(m_discountText);
    const double effective = typed ? *typed : m_loadedDiscount;
    return effective < 0 ? std::optional<QString>(kNegativeDiscount) : std::nullopt;
}

double QuotationLines::taxableAmount() const
{
    double bases = 0;
    for (const QuotationLine &line : m_lines)
        bases += baseOf(line);
    // The discount comes off the summed bases, not off single lines. Bases of 1000 with a discount
    // of 150 give 850; a discount of 1200 gives 0, not -200.
    return std::max(0.0, bases - discountAmount());
}

double QuotationLines::gstTotal() const
{
    double sum = 0;
    for (const QuotationLine &line : m_lines)
        sum += gstOf(line);
    return sum;
}

double QuotationLines::grandTotal() const
{
    // Starts from the GST-inclusive amounts, so GST must not be added again: a gross of 1180 less
    // a discount of 180 gives 1000.
    return std::max(0.0, grossSubtotal() - discountAmount());
}

double QuotationLines::gstPercentage() const
{
    if (withoutTax())
        return 0;
    double largest = 0;
    for (const QuotationLine &line : m_lines)
        largest = std::max(largest, line.gstPercentage);
    return largest;
}

QList<QVariantMap> QuotationLines::itemMaps() const
{
    const bool igst = m_gstType == kIgst;
    QList<QVariantMap> maps;
    for (const QuotationLine &line : m_lines) {
        const double amount = line.amount();
        // The split uses the line's figures before discount, so with a discount the lines' taxable
        // amounts add up to more than the taxable amount in figureValues().
        const BillLineTax::Heads heads = BillLineTax::split(baseOf(line), gstOf(line), igst);
        QVariantMap map;
        // A line without a product id stores an invalid QVariant, not 0, which would read as an
        // id.
        map.insert(QStringLiteral("product_id"), line.productId ? QVariant(*line.productId) : QVariant());
        map.insert(QStringLiteral("product_name"), line.productName);
        map.insert(QStringLiteral("hsn_code"), line.hsnCode);
        map.insert(QStringLiteral("unit"), line.unit);
        map.insert(QStringLiteral("quantity"), line.quantity);
        map.insert(QStringLiteral("rate"), line.rate);
        map.insert(QStringLiteral("taxable_amount"), heads.taxable);
        map.insert(QStringLiteral("gst_percentage"), line.gstPercentage);
        map.insert(QStringLiteral("cgst"), heads.cgst);
        map.insert(QStringLiteral("sgst"), heads.sgst);
        map.insert(QStringLiteral("igst"), heads.igst);
        map.insert(QStringLiteral("total"), amount);
        map.insert(QStringLiteral("item_type"), line.itemType);
        maps.append(map);
    }
    return maps;
}

QVariantMap QuotationLines::figureValues() const
{
    // Splits the bill's totals instead of adding up the heads of the lines; gst_total is then
    // taken from these same heads.
    const BillLineTax::Heads heads = BillLineTax::split(taxableAmount(), gstTotal(), m_gstType == kIgst);
    QVariantMap values;
    values.insert(QStringLiteral("gst_type"), m_gstType);
    values.insert(QStringLiteral("gst_percentage"), gstPercentage());
    values.insert(QStringLiteral("discount"), discountAmount());
    values.insert(QStringLiteral("subtotal"), grossSubtotal());
    values.insert(QStringLiteral("taxable_amount"), taxableAmount());
    values.insert(QStringLiteral("cgst"), heads.cgst);
    values.insert(QStringLiteral("sgst"), heads.sgst);
    values.insert(QStringLiteral("igst"), heads.igst);
    values.insert(QStringLiteral("gst_total"), heads.tax());
    values.insert(QStringLiteral("grand_total"), grandTotal());
    return values;
}

} // namespace erp
