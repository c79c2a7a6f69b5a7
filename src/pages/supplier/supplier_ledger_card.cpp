/*
 * Describes how a purchase bill appears in a card list, without painting anything itself.
 * description() returns a set of callbacks, and the list calls them with a bill's row to get the
 * heading, the total and up to four detail lines. The texts are computed from the row on each
 * call, so there is no cached state to refresh.
 */
#include "pages/supplier/supplier_ledger_card.h"

#include "models/purchases/purchase_bill_history_rules.h"
#include "models/purchases/supplier_account_rules.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/theme_palette.h"

#include <algorithm>

namespace erp {

namespace {

double paidOf(const QVariantMap &bill)
{
    return PurchaseBillHistoryRules::paid(bill);
}

// The bill's balance, else what its total leaves after the paid amount.
double balanceOf(const QVariantMap &bill)
{
    // The order matters: linked_balance_amount wins over balance_amount, and the computed figure
    // is used only when neither is present. A stored balance is returned as it is, without the
    // floor at zero below.
    for (const char *key : {"linked_balance_amount", "balance_amount"}) {
        const QVariant value = bill.value(QString::fromLatin1(key));
        if (Lenient::isPresent(value))
            return Lenient::toDouble(value);
    }
    // Floors an overpaid bill at zero: a total of 1000 with 1200 paid gives -200, shown as 0.
    return std::max(0.0,
                    Money::roundPaise(Lenient::toDouble(bill.value(QStringLiteral("grand_total"))) - paidOf(bill)));
}

} // namespace

CardListDescription SupplierLedgerCard::description()
{
    CardListDescription card;
    card.leading = CardListDescription::Leading::Position;
    CardListDescription::Line heading{&title};
    heading.bold = true;
    heading.trailing = &totalText;
    card.lines.append(heading);
    // The date, invoice, branch and paid lines; a missing one closes up.
    for (int line = 0; line < 4; ++line) {
        // Each callback rebuilds the whole list and picks its own index. QStringList::value()
        // returns an empty string past the end, so a bill without an invoice gives date, branch
        // and paid line at 0 to 2 and nothing at 3.
        card.lines.append({[line](const QVariantMap &bill) {
                               const QStringList shown = lines(bill);
                               return shown.value(line);
                           },
                           [](const QVariantMap &) { return ThemePalette::color(ThemeColor::TextSecondary); }});
    }
    return card;
}

QString SupplierLedgerCard::title(const QVariantMap &bill)
{
    const QVariant number = bill.value(QStringLiteral("purchase_number"));
    return Lenient::isPresent(number) ? number.toString() : QStringLiteral("Purchase");
}

// Returns two to four entries: the date and the paid line are always there, the invoice and branch
// only when filled. description() relies on there being no more than four.
QStringList SupplierLedgerCard::lines(const QVariantMap &bill)
{
    QStringList result{AppDate::displayStored(bill.value(QStringLiteral("purchase_date")), QStringLiteral("-"))};
    const QString invoice = RowValue::text(bill, QStringLiteral("supplier_invoice_number"));
    if (!invoice.isEmpty())
        result.append(QStringLiteral("Supplier Invoice: ") + invoice);
    const QString branch = RowValue::text(bill, QStringLiteral("branch"));
    if (!branch.isEmpty())
        result.append(branch);
    result.append(QStringLiteral("Paid: ") + MoneyText::screen(paidOf(bill)) + QStringLiteral("  •  Balance: ") +
                  MoneyText::screen(balanceOf(bill)));
    return result;
}

QString SupplierLedgerCard::totalText(const QVariantMap &bill)
{
    return MoneyText::screen(Lenient::toDouble(bill.value(QStringLiteral("grand_total"))));
}

} // namespace erp
