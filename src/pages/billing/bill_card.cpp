/*
 * Describes a bill's card as data and draws nothing itself. description() fills a
 * CardListDescription with small functions that each take a bill row and return a text, a colour
 * or a yes/no for an icon. They read the row they are given and capture at most the default
 * branch, so one description serves every bill in the list. The static text and amount helpers
 * feed those functions and can also be called directly.
 */
#include "pages/billing/bill_card.h"

#include "database/sales/bill_history_store.h"
#include "models/sales/bill_figures.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/theme_palette.h"

namespace erp {

namespace {

// Trimmed and upper-cased before the comparison, so " cancelled " counts as cancelled too.
bool isCancelled(const QVariantMap &bill)
{
    return RowValue::text(bill, QStringLiteral("bill_status")).trimmed().toUpper() == QLatin1String("CANCELLED");
}

// A job card id above 0 marks the bill as a service invoice; 0 or a negative id does not.
bool isServiceInvoice(const QVariantMap &bill)
{
    return Lenient::toInt(bill.value(QStringLiteral("service_job_card_id"))) > 0;
}

// The match is exact and case-sensitive. Any status other than PAID or PARTIAL gets the danger
// colour.
QColor statusColor(const QString &status)
{
    if (status == QLatin1String("PAID"))
        return ThemePalette::color(ThemeColor::Success);
    if (status == QLatin1String("PARTIAL"))
        return ThemePalette::color(ThemeColor::Alert);
    return ThemePalette::color(ThemeColor::Danger);
}

} // namespace

CardListDescription BillCard::description(const QString &defaultBranch)
{
    CardListDescription card;
    card.leading = CardListDescription::Leading::Position;
    CardListDescription::Line received{
        [](const QVariantMap &bill) { return QStringLiteral("Received: ") + BillFigures::shown(receivedShown(bill)); }};
    received.trailing = [](const QVariantMap &bill) {
        return QStringLiteral("Balance: ") + BillFigures::shown(balanceShown(bill));
    };
    received.trailingInline = true;
    // Uses the same balanceShown as the text, so colour and figure agree. A balance of 0 or below
    // takes the success colour.
    received.trailingColour = [](const QVariantMap &bill) {
        return ThemePalette::color(balanceShown(bill) > 0 ? ThemeColor::Danger : ThemeColor::Success);
    };
    card.lines = {
        {CardListDescription::field(QStringLiteral("bill_number")), {}, true},
        {CardListDescription::field(QStringLiteral("customer_name"))},
        {CardListDescription::field(QStringLiteral("customer_mobile")),
         CardListDescription::themed(ThemeColor::TextSecondary)},
        {[defaultBranch](const QVariantMap &bill) {
             // Only a null branch falls back to the default; a stored empty text is kept as it is.
             const QVariant branch = bill.value(QStringLiteral("branch"));
             return QString(QChar(0x2302)) + QLatin1Char(' ') +
                    (branch.isNull() ? defaultBranch : Lenient::toText(branch)) + QStringLiteral(" Branch");
         },
         CardListDescription::themed(ThemeColor::TextSecondary)},
        {&typeLine,
         [](const QVariantMap &bill) {
             // Tested before the bill type, so a cancelled GST bill gets the error colour and not
             // the primary one.
             if (isCancelled(bill))
                 return ThemePalette::color(ThemeColor::Error);
             return ThemePalette::color(RowValue::text(bill, QStringLiteral("bill_type")) == QLatin1String("GST")
                                            ? ThemeColor::Primary
                                            : ThemeColor::Alert);
         },
         true},
        received,
    };
    card.badges = {CardListDescription::Chip{
        [](const QVariantMap &bill) { return bill.value(BillHistoryStore::kStatus).toString(); },
        [](const QVariantMap &bill) { return statusColor(bill.value(BillHistoryStore::kStatus).toString()); }}};
    card.side = CardListDescription::Figure{{}, [](const QVariantMap &bill) {
                                                return BillFigures::shown(
                                                    Lenient::toDouble(bill.value(QStringLiteral("grand_total"))));
                                            }};
    // Right to left: the arrow, the delete icon, the cancel icon.
    CardListDescription::Action open{static_cast<int>(Action::Open), QStringLiteral("arrow_forward_ios")};
    open.colour = CardListDescription::themed(ThemeColor::TextSecondary);
    CardListDescription::Action remove{static_cast<int>(Action::Delete),
                                       QStringLiteral("delete"),
                                       {},
                                       QStringLiteral("Delete Service Invoice"),
                                       CardListDescription::themed(ThemeColor::Error)};
    // Delete is offered for service invoices only, whether or not they are cancelled.
    remove.shown = &isServiceInvoice;
    CardListDescription::Action cancel{static_cast<int>(Action::Cancel),
                                       QStringLiteral("cancel"),
                                       {},
                                       QStringLiteral("Cancel sale / service"),
                                       CardListDescription::themed(ThemeColor::Error)};
    // A bill that is already cancelled loses this icon; a cancelled service invoice therefore
    // still shows delete and the arrow.
    cancel.shown = [](const QVariantMap &bill) { return !isCancelled(bill); };
    card.actions = {open, remove, cancel};
    card.iconsAtBottom = true;
    return card;
}

// Only the exact text "GST" makes a GST bill; any other value reads as Non-GST. A cancelled GST
// bill gives "CANCELLED • GST Bill".
QString BillCard::typeLine(const QVariantMap &bill)
{
    const QString type = RowValue::text(bill, QStringLiteral("bill_type")) == QLatin1String("GST")
                             ? QStringLiteral("GST Bill")
                             : QStringLiteral("Non-GST Bill");
    return isCancelled(bill) ? QStringLiteral("CANCELLED • ") + type : type;
}

double BillCard::receivedShown(const QVariantMap &bill)
{
    return Lenient::toDouble(bill.value(QStringLiteral("advance_paid")));
}

// Prefers the stored balance, as a number or as numeric text, and works it out only when neither
// is there. With no stored balance, a total of 500 and 200 received give 300, while 600 received
// gives 0. The floor of 0 applies to the worked-out figure only; a stored negative balance is
// returned unchanged.
double BillCard::balanceShown(const QVariantMap &bill)
{
    const QVariant stored = bill.value(QStringLiteral("balance_amount"));
    if (Lenient::isNumber(stored))
        return Lenient::toDouble(stored);
    // Text such as " 12.50 " is read as 12.5; empty or non-numeric text falls through to the
    // calculation below.
    if (stored.metaType().id() == QMetaType::QString) {
        bool parsed = false;
        const double value = stored.toString().trimmed().toDouble(&parsed);
        if (parsed)
            return value;
    }
    return std::max(0.0, Lenient::toDouble(bill.value(QStringLiteral("grand_total"))) - receivedShown(bill));
}

} // namespace erp
