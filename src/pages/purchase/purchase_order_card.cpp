/*
 * Describes a purchase order card to a generic card list instead of painting it. The description
 * carries pointers to the static text functions, which work out each text from the order's row
 * map, so nothing about an order is kept here. The same map decides which buttons appear.
 */
#include "pages/purchase/purchase_order_card.h"

#include "models/purchases/purchase_bill_history_rules.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/theme_palette.h"

namespace erp {

namespace {

// The match is exact and case-sensitive: "open" or "RECEIVED" both count as not open, which leaves
// only the print button.
bool isOpen(const QVariantMap &order)
{
    return RowValue::text(order, QStringLiteral("order_status")) == QLatin1String("OPEN");
}

} // namespace

CardListDescription PurchaseOrderCard::description()
{
    CardListDescription card;
    CardListDescription::Line heading{&title};
    heading.bold = true;
    heading.trailing = &amount;
    card.lines = {heading, {&subtitle, CardListDescription::themed(ThemeColor::TextSecondary)}};
    const auto action = [](Action id, const char *text, ThemeColor colour, bool onlyOpen) {
        // The id is the enum's number, which the page casts back to Action. Details equals
        // CardListDescription::kOpen, so opening the card itself goes through the same switch as
        // the buttons.
        CardListDescription::Action button{static_cast<int>(id), {}, QString::fromLatin1(text)};
        button.colour = CardListDescription::themed(colour);
        if (onlyOpen)
            button.shown = &isOpen;
        button.filled = id == Action::Bill;
        return button;
    };
    card.actions = {action(Action::Print, "Print / PDF", ThemeColor::Primary, false),
                    action(Action::Edit, "Edit", ThemeColor::Primary, true),
                    action(Action::Bill, "Create Purchase Bill", ThemeColor::Primary, true),
                    action(Action::Cancel, "Cancel Order", ThemeColor::Error, true)};
    card.buttonsAtLeft = true;
    return card;
}

QString PurchaseOrderCard::title(const QVariantMap &order)
{
    return RowValue::text(order, QStringLiteral("purchase_number")) + QStringLiteral(" • ") +
           RowValue::text(order, QStringLiteral("supplier_name"));
}

QString PurchaseOrderCard::subtitle(const QVariantMap &order)
{
    return AppDate::format(order.value(QStringLiteral("purchase_date"))) + QStringLiteral(" • ") +
           RowValue::text(order, QStringLiteral("order_status"));
}

QString PurchaseOrderCard::amount(const QVariantMap &order)
{
    return PurchaseBillHistoryRules::rupees(Lenient::toDouble(order.value(QStringLiteral("grand_total"))));
}

} // namespace erp
