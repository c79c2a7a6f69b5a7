/*
 * Describes how a customer row appears as a card in a list: lines, chips, icons and height.
 * description() returns callbacks that read their values from the row they are given, so no
 * customer data is kept here. The due helpers read "_due_paise" and "_due_days" from the row and
 * decide both the due chip and the WhatsApp action, so the two appear together.
 */
#include "pages/customer/customer_card.h"

#include "models/customers/customer_ledger.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

namespace erp {

namespace {

// The due is in whole paise; a row without this key reads as 0 and so counts as having no due.
qint64 duePaise(const QVariantMap &row)
{
    return row.value(QStringLiteral("_due_paise")).toLongLong();
}

// A single paisa does not count as a due: 1 gives false, 2 gives true.
bool hasDue(const QVariantMap &row)
{
    return duePaise(row) > 1;
}

int dueDays(const QVariantMap &row)
{
    return row.value(QStringLiteral("_due_days")).toInt();
}

// Only "PAYABLE", in upper or lower case, counts as payable; any other value is treated as
// receivable.
bool receivable(const QVariantMap &row)
{
    return RowValue::text(row, QStringLiteral("opening_balance_type")).toUpper() != QLatin1String("PAYABLE");
}

} // namespace

CardListDescription CustomerCard::description()
{
    using Description = CardListDescription;
    Description card;
    card.leading = Description::Leading::Initial;
    card.initial = Description::field(QStringLiteral("name"));
    Description::Line name{Description::field(QStringLiteral("name")), {}, true, 1.1};
    Description::Line contact{[](const QVariantMap &row) {
                                  QString line = RowValue::text(row, QStringLiteral("mobile"));
                                  const QString city = RowValue::text(row, QStringLiteral("city"));
                                  if (!city.trimmed().isEmpty())
                                      line += QStringLiteral("   ") + city;
                                  return line;
                              },
                              Description::themed(ThemeColor::TextSecondary)};
    card.lines = {name, contact};
    // Chips: the type, a positive opening balance with its direction, and the due with its age.
    card.chips = {
        {[](const QVariantMap &row) {
             return RowValue::text(row, QStringLiteral("customer_type"), QStringLiteral("Regular"));
         },
         Description::themed(ThemeColor::Primary)},
        {[](const QVariantMap &row) {
             const double opening = Lenient::toDouble(row.value(QStringLiteral("opening_balance")));
             // Zero and negative balances give an empty text, so only a positive one gets an
             // amount and an arrow: down for receivable, up for payable.
             if (opening <= 0)
                 return QString();
             return MoneyText::screen(opening) + (receivable(row) ? QStringLiteral(" ↓") : QStringLiteral(" ↑"));
         },
         [](const QVariantMap &row) {
             return ThemePalette::color(receivable(row) ? ThemeColor::Danger : ThemeColor::Success);
         }},
        {[](const QVariantMap &row) { return hasDue(row) ? dueBadgeText(duePaise(row), dueDays(row)) : QString(); },
         [](const QVariantMap &row) { return dueBandColor(dueDays(row)); }},
    };
    // Icons from the top right leftwards, then the WhatsApp button of a due.
    Description::Action whatsapp{static_cast<int>(Action::WhatsApp),
                                 QStringLiteral("chat"),
                                 QStringLiteral("WhatsApp"),
                                 {},
                                 Description::themed(ThemeColor::Success)};
    // Uses the same test as the due chip, so a customer without a due is not offered the WhatsApp
    // action.
    whatsapp.shown = &hasDue;
    card.actions = {
        {static_cast<int>(Action::Menu),
         QStringLiteral("more_vert"),
         {},
         {},
         Description::themed(ThemeColor::TextSecondary)},
        {static_cast<int>(Action::Ledger),
         QStringLiteral("menu_book"),
         {},
         {},
         Description::themed(ThemeColor::Primary)},
        {static_cast<int>(Action::Payment),
         QStringLiteral("payments"),
         {},
         {},
         Description::themed(ThemeColor::Success)},
        whatsapp,
    };
    card.minimumHeight = kCardHeight;
    return card;
}

// Converts the paise to an amount for display. Three days give "3 days" after the amount, while
// zero or a negative count gives "Due today".
QString CustomerCard::dueBadgeText(qint64 duePaise, int days)
{
    return MoneyText::screen(Money::fromPaise(duePaise)) + QStringLiteral(" • ") +
           (days > 0 ? QStringLiteral("%1 days").arg(days) : QStringLiteral("Due today"));
}

// Each limit belongs to the milder band: 0 days or fewer is teal, 1 to 7 orange, 8 to 30 deep
// orange, and 31 or more red. The tests must stay in ascending order, because the first match
// wins.
QColor CustomerCard::dueBandColor(int days)
{
    // Material teal, orange, deep orange and red: the ages a shop knows at a glance.
    if (days <= 0)
        return QColor(0x00, 0x96, 0x88);
    if (days <= 7)
        return QColor(0xFF, 0x98, 0x00);
    if (days <= 30)
        return QColor(0xFF, 0x57, 0x22);
    return QColor(0xF4, 0x43, 0x36);
}

} // namespace erp
