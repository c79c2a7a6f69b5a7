/*
 * Turns one bill's map into a card description: lines, figures, a badge and actions, mostly given
 * as functions that take the bill, so one description serves every row of the list. The page picks
 * the wide or the compact form by its width and hands the result to its card delegate. Amounts and
 * the cancelled state come from the shared history rules, and the action numbers travel back to
 * the page when a button is clicked.
 */
#include "pages/purchase/purchase_bill_card.h"

#include "models/purchases/purchase_bill_history_rules.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/theme_palette.h"

namespace erp {

namespace {

using Description = CardListDescription;
using Rules = PurchaseBillHistoryRules;

// The condition on both actions. It is the exact opposite of the badge's test, so a bill carries
// either the chip or the actions and never both.
bool open(const QVariantMap &bill)
{
    return !Rules::isCancelled(bill);
}

} // namespace

CardListDescription PurchaseBillCard::description(bool compact)
{
    CardListDescription card;
    Description::Line number{Description::field(QStringLiteral("purchase_number"))};
    number.bold = true;
    // The flag is captured by value because the description outlives this call; a change of width
    // therefore needs a new description.
    card.lines = {number,
                  {[compact](const QVariantMap &bill) { return supplierLine(bill, compact); },
                   Description::themed(ThemeColor::TextSecondary)}};
    card.figures = {{QStringLiteral("Bill"),
                     [](const QVariantMap &bill) {
                         return Rules::rupees(Lenient::toDouble(bill.value(QStringLiteral("grand_total"))));
                     },
                     Description::themed(ThemeColor::Primary)},
                    {QStringLiteral("Given"), [](const QVariantMap &bill) { return Rules::rupees(Rules::paid(bill)); },
                     Description::themed(ThemeColor::Success)},
                    {QStringLiteral("Balance"),
                     [](const QVariantMap &bill) { return Rules::rupees(Rules::balance(bill)); },
                     Description::themed(ThemeColor::Error)}};
    // A bill that is not cancelled yields an empty text, which stands for no chip.
    card.badges = {
        {[](const QVariantMap &bill) { return Rules::isCancelled(bill) ? QStringLiteral("CANCELLED") : QString(); },
         Description::themed(ThemeColor::Error)}};
    const QString cancelTip = QStringLiteral("Cancel purchase bill");
    const QString editTip = QStringLiteral("Edit purchase bill");
    // The order differs between the two forms, but each entry carries its own action number, so
    // the click handler does not depend on position.
    if (compact) {
        card.actions = {{Cancel, QStringLiteral("cancel"), QStringLiteral("CANCEL"), cancelTip,
                         Description::themed(ThemeColor::Error), &open},
                        {Edit, QStringLiteral("edit"), QStringLiteral("EDIT"), editTip,
                         Description::themed(ThemeColor::Primary), &open}};
    } else {
        // Icons stand from the right: edit, then cancel left of it.
        card.actions = {
            {Edit, QStringLiteral("edit"), {}, editTip, Description::themed(ThemeColor::Primary), &open},
            {Cancel, QStringLiteral("cancel"), {}, cancelTip, Description::themed(ThemeColor::Error), &open}};
    }
    return card;
}

QString PurchaseBillCard::supplierLine(const QVariantMap &bill, bool compact)
{
    const QString supplier = RowValue::text(bill, QStringLiteral("supplier_name"), QStringLiteral("-"));
    return supplier + (compact ? QStringLiteral(" • ") : QStringLiteral("  •  ")) +
           AppDate::format(bill.value(QStringLiteral("purchase_date")));
}

} // namespace erp
