/*
 * Builds the description by which a generic card list draws ledger entries. The row callback turns
 * a model index into a map of named values, and the other callbacks work from such a map alone,
 * never from the model. The keys written in that callback and read in the others must therefore
 * match. No callback captures anything, so the description stays valid after the function returns.
 */
#include "pages/customer/customer_ledger_card.h"

#include "models/customers/customer_ledger.h"
#include "pages/customer/customer_ledger_row_model.h"
#include "widgets/theme_palette.h"

namespace erp {

namespace {

using Description = CardListDescription;
using Model = CustomerLedgerRowModel;

// A key that is not in the map gives an empty string, so a misspelt key shows up as a blank on the
// card and not as an error.
QString text(const QVariantMap &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

// The last return serves every kind not matched above, the opening row among them.
QString iconOf(const QString &kind)
{
    if (kind == CustomerLedger::kBill)
        return QStringLiteral("receipt_long");
    if (kind == CustomerLedger::kPayment)
        return QStringLiteral("payments");
    if (kind == CustomerLedger::kReturn)
        return QStringLiteral("assignment_return");
    return QStringLiteral("account_balance_wallet");
}

// Returns have their own icon but share the fallback colour with the opening row.
QColor colourOf(const QString &kind)
{
    if (kind == CustomerLedger::kBill)
        return ThemePalette::color(ThemeColor::Primary);
    if (kind == CustomerLedger::kPayment)
        return ThemePalette::color(ThemeColor::Success);
    return ThemePalette::color(ThemeColor::Alert);
}

} // namespace

CardListDescription CustomerLedgerCard::description()
{
    CardListDescription card;
    card.leading = Description::Leading::Icon;
    card.leadingIconOf = [](const QVariantMap &row) { return iconOf(text(row, "kind")); };
    card.leadingColour = [](const QVariantMap &row) { return colourOf(text(row, "kind")); };

    Description::Line particulars{Description::field(QStringLiteral("particulars"))};
    particulars.bold = true;
    // The debit, or the credit when there is none.
    particulars.trailing = [](const QVariantMap &row) {
        const QString debit = text(row, "debit");
        return debit.isEmpty() ? text(row, "credit") : debit;
    };
    particulars.trailingColour = [](const QVariantMap &row) {
        return ThemePalette::color(text(row, "debit").isEmpty() ? ThemeColor::Success : ThemeColor::Primary);
    };
    Description::Line details{[](const QVariantMap &row) {
                                  // The date comes first and the separator appears only with a
                                  // reference, so an entry without one leaves no dangling bullet.
                                  QStringList parts{text(row, "date")};
                                  if (!text(row, "reference").isEmpty())
                                      parts.append(text(row, "reference"));
                                  return parts.join(QStringLiteral("  •  "));
                              },
                              Description::themed(ThemeColor::TextSecondary)};
    // A receipt's mode in green, else a bill's due line, red while it owes.
    details.trailing = [](const QVariantMap &row) {
        const QString mode = text(row, "mode");
        return mode.isEmpty() ? text(row, "due") : mode;
    };
    details.trailingColour = [](const QVariantMap &row) {
        // The mode is tested first, as in the text callback, so a line showing a mode is never red
        // even if the row owes. With an empty mode and owes true the due line is red; with owes
        // false it is green.
        const bool owes = text(row, "mode").isEmpty() && row.value(QStringLiteral("owes")).toBool();
        return ThemePalette::color(owes ? ThemeColor::Danger : ThemeColor::Success);
    };
    details.trailingInline = true;
    // The lines are copied into the card here, so any change to either one has to come before
    // this.
    card.lines = {particulars, details};
    card.side = Description::Figure{{}, Description::field(QStringLiteral("balance"))};
    // Values are passed on as the variants the model returns, which lets "owes" be read as a bool
    // while the rest are read as text. A new field needs an entry here before a callback can use
    // it.
    card.row = [](const QModelIndex &index) {
        return QVariantMap{{QStringLiteral("particulars"), index.data(Model::ParticularsRole)},
                           {QStringLiteral("date"), index.data(Model::DateTextRole)},
                           {QStringLiteral("reference"), index.data(Model::ReferenceRole)},
                           {QStringLiteral("mode"), index.data(Model::ModeTextRole)},
                           {QStringLiteral("due"), index.data(Model::DueTextRole)},
                           {QStringLiteral("owes"), index.data(Model::OwesRole)},
                           {QStringLiteral("debit"), index.data(Model::DebitTextRole)},
                           {QStringLiteral("credit"), index.data(Model::CreditTextRole)},
                           {QStringLiteral("balance"), index.data(Model::BalanceTextRole)},
                           {QStringLiteral("kind"), index.data(Model::KindRole)}};
    };
    return card;
}

} // namespace erp
