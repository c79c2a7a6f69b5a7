/*
 * Describes a job card row as a list card through data and callbacks, with no painting of its own.
 * description() fills a CardListDescription whose text and colour functions take the row when they
 * are called, so no row is stored here. The helpers in the unnamed namespace read category, status
 * and invoice number for both description() and badgeTexts(), and those two must list the badges
 * in the same order.
 */
#include "pages/services/service_job_card_card.h"

#include "models/service/service_job_card_display.h"
#include "models/service/service_job_card_status_rules.h"
#include "utils/row_value.h"
#include "widgets/job_card_colors.h"

namespace erp {

namespace {

QString category(const QVariantMap &row)
{
    return RowValue::text(row, QStringLiteral("service_category"));
}

QString status(const QVariantMap &row)
{
    return RowValue::text(row, QStringLiteral("job_status"));
}

// Trimmed, so a number made only of spaces counts as no invoice in badgeTexts().
QString invoice(const QVariantMap &row)
{
    return RowValue::trimmedText(row, QStringLiteral("invoice_number"));
}

} // namespace

CardListDescription ServiceJobCardCard::description()
{
    using Description = CardListDescription;
    Description card;
    card.leading = Description::Leading::Icon;
    card.leadingIcon = QStringLiteral("assignment");
    card.leadingColour = [](const QVariantMap &row) { return JobCardColors::category(category(row)); };
    Description::Line number{Description::field(QStringLiteral("job_card_number")), {}, true, 1.15};
    number.trailing = [](const QVariantMap &row) {
        return ServiceJobCardDisplay::estimateText(row.value(QStringLiteral("estimate_amount")));
    };
    number.trailingColour = Description::themed(ThemeColor::Primary);
    card.lines = {
        number,
        {Description::field(QStringLiteral("customer_name")), Description::themed(ThemeColor::TextSecondary)},
        {[](const QVariantMap &row) {
             return RowValue::text(row, QStringLiteral("product_or_project")) + QStringLiteral(" \u2022 ") +
                    RowValue::text(row, QStringLiteral("mobile_number"));
         },
         Description::themed(ThemeColor::TextMuted)},
        {[](const QVariantMap &row) {
             // The trimmed copy only decides whether there is a line. A blank serial yields an
             // empty string instead of a bare "Serial Number: " prefix.
             const QString serial = RowValue::trimmedText(row, QStringLiteral("serial_number"));
             return serial.isEmpty()
                        ? QString()
                        : QStringLiteral("Serial Number: ") + RowValue::text(row, QStringLiteral("serial_number"));
         },
         Description::themed(ThemeColor::TextMuted)},
    };
    // Only the invoice chip carries an action of its own. Action is a scoped enum, hence the cast
    // to the plain int that the chip takes.
    card.chips = {
        {[](const QVariantMap &row) { return ServiceJobCardDisplay::jobType(row); },
         [](const QVariantMap &) { return JobCardColors::jobType(); }},
        {&category, [](const QVariantMap &row) { return JobCardColors::category(category(row)); }},
        {[](const QVariantMap &row) { return ServiceJobCardStatusRules::label(status(row)); },
         [](const QVariantMap &row) { return JobCardColors::status(status(row)); }},
        {&invoice, [](const QVariantMap &) { return JobCardColors::invoice(); }, static_cast<int>(Action::Invoice)},
    };
    card.chipsAfterLine = 2;
    return card;
}

// Gives three texts for a row without an invoice number and four with one, the number last.
QStringList ServiceJobCardCard::badgeTexts(const QVariantMap &row)
{
    QStringList texts{ServiceJobCardDisplay::jobType(row), category(row),
                      ServiceJobCardStatusRules::label(status(row))};
    if (!invoice(row).isEmpty())
        texts.append(invoice(row));
    return texts;
}

} // namespace erp
