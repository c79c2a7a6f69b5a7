/*
 * Turns one expense row into card text and colours, with ExpenseHistoryRules deciding the title,
 * details, amount and whether the row is cancelled. description() builds the card from callbacks
 * that take the row as an argument, so it holds no row data and a new one is needed only when the
 * layout switches between wide and compact. The wide card takes its second line from
 * subtitleLines(), while the compact card builds its lines itself, so a change to the compact
 * wording has to be made in both.
 */
#include "pages/accounts/expense_history_card.h"

#include "models/accounts/expense_history_rules.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/theme_palette.h"

namespace erp {

namespace {

using Description = CardListDescription;
using Rules = ExpenseHistoryRules;

// Trimming makes a value of blanks count as empty in the isEmpty() checks below, so a label never
// appears with nothing after it.
QString trimmed(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key))).trimmed();
}

// A cancelled row loses its accent; the colour asked for applies to active rows only.
QColor mutedOr(const QVariantMap &row, ThemeColor colour)
{
    return ThemePalette::color(Rules::isCancelled(row) ? ThemeColor::TextMuted : colour);
}

} // namespace

QString ExpenseHistoryCard::amountText(const QVariantMap &row)
{
    return MoneyText::screen(Rules::rowAmount(row));
}

QStringList ExpenseHistoryCard::subtitleLines(const QVariantMap &row, bool compact)
{
    const QString reference = trimmed(row, "reference_number");
    const QString notes = trimmed(row, "notes");
    const bool cancelled = Rules::isCancelled(row);
    const QString details = Rules::rowDetails(row);
    if (!compact) {
        QStringList parts;
        if (!details.isEmpty())
            parts << details;
        if (!reference.isEmpty())
            parts << QStringLiteral("Ref: ") + reference;
        if (!notes.isEmpty())
            parts << notes;
        if (cancelled)
            parts << QStringLiteral("CANCELLED");
        // Only filled parts are joined, so no separator is left dangling: no details, reference
        // "R-7" and notes "Fuel" give "Ref: R-7  •  Fuel". The list has one entry even when every
        // part is empty.
        return {parts.join(QStringLiteral("  \u2022  "))};
    }
    // The details entry is present even when empty, unlike the entries after it.
    QStringList lines{details};
    if (!reference.isEmpty())
        lines << QStringLiteral("Reference: ") + reference;
    if (!notes.isEmpty())
        lines << QStringLiteral("Notes: ") + notes;
    if (cancelled)
        lines << QStringLiteral("CANCELLED");
    return lines;
}

CardListDescription ExpenseHistoryCard::description(bool compact)
{
    CardListDescription card;
    card.leading = Description::Leading::Icon;
    card.leadingIconOf = [](const QVariantMap &row) {
        return Rules::isCancelled(row) ? QStringLiteral("block") : QStringLiteral("receipt_long");
    };
    card.leadingColour = [](const QVariantMap &row) { return mutedOr(row, ThemeColor::Primary); };
    Description::Line title{&Rules::rowTitle};
    title.bold = true;
    title.struck = &Rules::isCancelled;
    title.trailing = &amountText;
    title.trailingColour = [](const QVariantMap &row) { return mutedOr(row, ThemeColor::Error); };
    card.lines = {title};
    const auto grey = Description::themed(ThemeColor::TextMuted);
    if (!compact) {
        // The wide form returns exactly one joined line, hence value(0).
        card.lines.append({[](const QVariantMap &row) { return subtitleLines(row, false).value(0); }, grey});
        return card;
    }
    // The compact lines, each left out when the row has none of it.
    card.lines.append({&Rules::rowDetails, grey});
    card.lines.append({[](const QVariantMap &row) {
                           const QString reference = trimmed(row, "reference_number");
                           return reference.isEmpty() ? QString() : QStringLiteral("Reference: ") + reference;
                       },
                       grey});
    card.lines.append({[](const QVariantMap &row) {
                           const QString notes = trimmed(row, "notes");
                           return notes.isEmpty() ? QString() : QStringLiteral("Notes: ") + notes;
                       },
                       grey});
    Description::Line cancelled{
        [](const QVariantMap &row) { return Rules::isCancelled(row) ? QStringLiteral("CANCELLED") : QString(); },
        Description::themed(ThemeColor::Error), true};
    card.lines.append(cancelled);
    return card;
}

} // namespace erp
