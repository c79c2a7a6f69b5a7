/*
 * Checks the dates, times and amounts of a lead or site visit before they are used, throwing at
 * the first bad value; the maps are only read, so a value that passes is not normalised.
 */
#include "models/crm/crm_record_input.h"

#include "models/crm/crm_followup_rules.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/money.h"

namespace erp {

void CrmRecordInput::requireDate(const QVariantMap &values, const QString &key, const QString &field)
{
    const QString text = Lenient::toText(values.value(key)).trimmed();
    // A blank or missing date passes, which makes these dates optional.
    if (text.isEmpty())
        return;
    const std::optional<QDate> date = CrmFollowupRules::parseDate(text);
    // The calendar check comes first, so "31-02-2024" fails without reaching the range check, and
    // the optional is read only when it holds a date.
    if (!date || !InputBounds::isDateInRange(*date))
        throw ArgumentError(field + QStringLiteral(" is not a valid date."));
}

void CrmRecordInput::requireLead(const QVariantMap &values)
{
    InputBounds::requireAmount(values, QStringLiteral("expected_value"), QStringLiteral("Expected Value"));
    requireDate(values, QStringLiteral("next_follow_up"), QStringLiteral("Next Follow-up"));
}

void CrmRecordInput::requireSiteVisit(const QVariantMap &values)
{
    requireDate(values, QStringLiteral("visit_date"), QStringLiteral("Visit Date"));
    InputBounds::requireTime(values, QStringLiteral("visit_time"), QStringLiteral("Visit Time"));
    InputBounds::requireAmount(values, QStringLiteral("estimated_value"), QStringLiteral("Estimated Value"));
    requireDate(values, QStringLiteral("next_follow_up_date"), QStringLiteral("Next Follow-up Date"));
}

} // namespace erp
