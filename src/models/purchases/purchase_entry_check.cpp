/*
 * Finds the first reason to refuse a purchase entry and returns its message, or an empty string
 * when nothing is wrong. The entry as a whole is checked first, then the site fund when that
 * payment mode is used, and last the named lines one by one. Amounts are converted to paise once
 * and passed on in that form.
 */
#include "models/purchases/purchase_entry_check.h"

#include "models/purchases/purchase_site_funds.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

namespace erp {

namespace {

QString siteFundProblem(const PurchaseEntry &entry, qint64 paid)
{
    if (!entry.siteFundId)
        return QStringLiteral("Select the Site Fund to use.");
    // The amount is in paise, so 0.01 counts as nothing paid and 0.02 is the least that passes.
    if (paid <= 1)
        return QStringLiteral("Enter the amount to pay from the selected Site Fund.");
    // A fund id can be set while no fund row was found, so the optional is tested before it is
    // dereferenced.
    if (!entry.selectedSiteFund ||
        RowValue::text(*entry.selectedSiteFund, QStringLiteral("fund_status")).toUpper() != QStringLiteral("OPEN"))
        return QStringLiteral("Selected Site Fund is not available.");
    // One paisa of slack is allowed: with 500.00 available, 50001 paise passes and 50002 is
    // refused.
    if (paid > Money::toPaise(entry.siteFundAvailable) + 1)
        return QStringLiteral("Site Fund available balance is only ") + MoneyText::screen(entry.siteFundAvailable) +
               QStringLiteral(".");
    return {};
}

QString lineProblem(const PurchaseLine &line)
{
    const QString incomplete = QStringLiteral("Every row needs a product name, quantity, and purchase price.");
    const std::optional<qint64> units = PurchaseLine::readWhole(line.quantityText);
    // A blank price reads as -1 and is refused here, while a typed 0 passes.
    if (!units || *units < 1 || line.purchaseRate() < 0)
        return incomplete;
    if (!line.serialEntries.isEmpty() && line.serialEntries.size() != *units)
        return QStringLiteral("Serial/Barcode count must match the quantity for ") + line.name.trimmed() +
               QStringLiteral(".");
    if (!line.hasValidOptionalPrices())
        return QStringLiteral("Enter valid Sale Price and Sale Markup values.");
    return {};
}

} // namespace

QString PurchaseEntryCheck::firstProblem(const PurchaseEntry &entry)
{
    if (!entry.supplierChosen)
        return QStringLiteral("Please select a supplier.");
    // These pointers refer into the caller's list, which must stay unchanged during the check.
    // Rows without a name are skipped by the line checks as well.
    QList<const PurchaseLine *> named;
    if (entry.lines) {
        for (const PurchaseLine &line : *entry.lines) {
            if (line.isNamed())
                named.append(&line);
        }
    }
    if (named.isEmpty())
        return QStringLiteral("Add at least one product.");
    if (entry.purchaseNumber.isEmpty())
        return QStringLiteral("Purchase number is not ready. Please refresh the page.");
    const QString paidText = entry.paidText.trimmed();
    if (!paidText.isEmpty() && !PurchaseLine::readDecimal(paidText))
        return QStringLiteral("Enter a valid payment amount.");
    const qint64 paid = Money::toPaise(entry.totals.paidAmount);
    if (paid < 0 || paid > Money::toPaise(entry.totals.grandTotal))
        return QStringLiteral("Amount paid must be between ₹0 and the total amount.");
    if (entry.paymentMode == PurchaseSiteFunds::kSiteFundMode) {
        const QString problem = siteFundProblem(entry, paid);
        if (!problem.isEmpty())
            return problem;
    }
    for (const PurchaseLine *line : named) {
        const QString problem = lineProblem(*line);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace erp
