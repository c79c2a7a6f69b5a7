/*
 * Describes how a lead is drawn as a card in a list. description() holds functions rather than
 * texts, and each takes a lead's map, so one description serves any number of leads. The text
 * functions below it supply the title, the detail lines and the badges.
 */
#include "pages/crm/crm_lead_card.h"

#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/crm_colors.h"
#include "widgets/theme_palette.h"

namespace erp {

namespace {

using Description = CardListDescription;

QString text(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

// Presence is judged on the raw value, not on the converted text.
QString orDash(const QVariant &value)
{
    const QString shown = Lenient::toText(value);
    return Lenient::isPresent(value) ? shown : QStringLiteral("-");
}

QString orDefault(const QVariantMap &lead, const char *key, const QString &fallback)
{
    const QVariant stored = lead.value(QLatin1String(key));
    return Lenient::isPresent(stored) ? stored.toString() : fallback;
}

// Each line builds the whole detail list and picks its own entry; value() gives an empty string
// for an index past the end.
Description::Line detail(int at)
{
    return {[at](const QVariantMap &lead) { return CrmLeadCard::detailLines(lead).value(at); },
            Description::themed(ThemeColor::TextSecondary)};
}

} // namespace

CardListDescription CrmLeadCard::description()
{
    CardListDescription card;
    card.leading = Description::Leading::Icon;
    card.leadingIcon = QStringLiteral("person");
    card.leadingColour = [](const QVariantMap &lead) { return CrmColors::status(status(lead)); };
    Description::Line title{&titleText};
    title.bold = true;
    const QFont base;
    // The scale is relative to the default font: a 15 point heading over a 10 point base gives
    // 1.5.
    title.scale = ThemePalette::font(base, ThemeFont::CardHeading).pointSizeF() / base.pointSizeF();
    card.lines = {title, detail(0), detail(1), detail(2), detail(3)};
    // Text and colour both go through status() or temperature(), so a lead without a status shows
    // "New" in the colour of "New".
    card.badges = {
        {&status, [](const QVariantMap &lead) { return CrmColors::status(status(lead)); }},
        {&temperature, [](const QVariantMap &lead) { return CrmColors::temperature(temperature(lead)); }, -1, true}};
    card.actions = {{Menu, QStringLiteral("more_vert"), {}, {}, Description::themed(ThemeColor::TextSecondary)}};
    return card;
}

QString CrmLeadCard::titleText(const QVariantMap &lead)
{
    return text(lead, "lead_number") + QStringLiteral("  \u2022  ") + text(lead, "name");
}

// The order matters: description() addresses these four entries as detail(0) to detail(3), so a
// new entry needs a line there too.
QStringList CrmLeadCard::detailLines(const QVariantMap &lead)
{
    const QString action = text(lead, "next_action").trimmed();
    return {
        orDash(lead.value(QStringLiteral("mobile"))),
        text(lead, "department") + QStringLiteral(" \u2022 ") + text(lead, "lead_source") +
            QStringLiteral(" \u2022 Expected: ") +
            MoneyText::screen(Lenient::toDouble(lead.value(QStringLiteral("expected_value")))),
        QStringLiteral("Follow-up: ") + AppDate::format(lead.value(QStringLiteral("next_follow_up"))) +
            QStringLiteral(" \u2022 Assigned: ") + orDash(lead.value(QStringLiteral("assigned_to"))),
        QStringLiteral("Next action: ") + (action.isEmpty() ? QStringLiteral("-") : action),
    };
}

QString CrmLeadCard::status(const QVariantMap &lead)
{
    return orDefault(lead, "status", QStringLiteral("New"));
}

QString CrmLeadCard::temperature(const QVariantMap &lead)
{
    return orDefault(lead, "temperature", QStringLiteral("WARM"));
}

} // namespace erp
