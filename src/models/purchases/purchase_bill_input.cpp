/*
 * Checks a bill and its lines by walking two tables that pair a map key with the label used for it
 * in messages. The bill goes first and the lines follow in list order, so the earliest failing
 * value ends the check with its exception and later values are not looked at.
 */
#include "models/purchases/purchase_bill_input.h"

#include "utils/input_bounds.h"

namespace erp {

namespace {

struct Field {
    const char *key;
    const char *label;
};

// paid_amount is left out because it has its own non-negative check, while grand_total is listed
// here and checked again against the upper limit.
constexpr Field kBillAmounts[] = {
    {"subtotal", "Purchase subtotal"},
    {"cgst", "Purchase CGST"},
    {"sgst", "Purchase SGST"},
    {"igst", "Purchase IGST"},
    {"gst_total", "Purchase GST total"},
    {"grand_total", "Purchase grand total"},
    {"balance_amount", "Purchase balance amount"},
};

constexpr Field kLineAmounts[] = {
    {"purchase_rate", "Purchase rate"},
    {"taxable_amount", "Purchase item taxable amount"},
    {"gst_percentage", "Purchase item GST percentage"},
    {"cgst", "Purchase item CGST"},
    {"sgst", "Purchase item SGST"},
    {"igst", "Purchase item IGST"},
    {"total", "Purchase item total"},
    {"sale_price", "Purchase item sale price"},
    {"sale_markup_percentage", "Purchase item sale markup percentage"},
};

QString key(const Field &field)
{
    return QString::fromLatin1(field.key);
}

QString label(const Field &field)
{
    return QString::fromLatin1(field.label);
}

} // namespace

void PurchaseBillInput::requireValid(const QVariantMap &bill, const QList<QVariantMap> &items)
{
    InputBounds::requireDate(bill, QStringLiteral("purchase_date"), QStringLiteral("Purchase date"));
    for (const Field &field : kBillAmounts)
        InputBounds::requireAmount(bill, key(field), label(field));
    InputBounds::requireNonNegativeAmount(bill, QStringLiteral("paid_amount"), QStringLiteral("Purchase paid amount"));
    InputBounds::requireAmountWithinLimit(bill, QStringLiteral("grand_total"), QStringLiteral("Purchase grand total"));
    InputBounds::requireAmountWithinLimit(bill, QStringLiteral("paid_amount"), QStringLiteral("Purchase paid amount"));
    // An empty list passes, since this loop looks at values within lines and not at whether there
    // are lines.
    for (const QVariantMap &line : items) {
        InputBounds::requireQuantity(line, QStringLiteral("quantity"), QStringLiteral("Purchase quantity"));
        for (const Field &field : kLineAmounts)
            InputBounds::requireAmount(line, key(field), label(field));
    }
}

} // namespace erp
