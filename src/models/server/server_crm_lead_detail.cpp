/*
 * Reads a lead's detail answer into typed parts and turns its records into the texts of list rows.
 * read() takes the answer apart through mapsOf and mapAt, which drop whatever has the wrong JSON
 * type instead of failing, so a partial answer still gives a detail with the rest filled in. The
 * row functions keep no state: each takes one record, and a missing or null text shows as empty.
 */
#include "models/server/server_crm_lead_detail.h"

#include "models/server/server_crm_values.h"

namespace erp {

namespace {

using json = nlohmann::ordered_json;

QList<json> mapsOf(const json &answer, const char *key)
{
    QList<json> entries;
    const auto found = answer.find(key);
    if (found == answer.end() || !found->is_array())
        return entries;
    for (const json &entry : *found) {
        // Entries that are no objects are skipped, so the list can be shorter than the array sent.
        if (entry.is_object())
            entries.append(entry);
    }
    return entries;
}

std::optional<json> mapAt(const json &answer, const char *key)
{
    const auto found = answer.find(key);
    // An explicit null fails is_object() and reads the same as a missing key.
    if (found == answer.end() || !found->is_object())
        return std::nullopt;
    return *found;
}

QString text(const json &record, const char *key)
{
    return ServerCrmValues::text(record, key);
}

const QString kDot = QStringLiteral(" • ");

} // namespace

ServerCrmLeadDetail ServerCrmLeadDetail::read(const json &answer)
{
    ServerCrmLeadDetail detail;
    if (!answer.is_object())
        return detail;
    detail.lead = mapAt(answer, "lead");
    const auto locked = answer.find("locked");
    // Just the JSON value true locks the lead; 1 or "true" leaves it unlocked. The type test must
    // stand before get<bool>(), which throws on another type.
    detail.locked = locked != answer.end() && locked->is_boolean() && locked->get<bool>();
    detail.followups = mapsOf(answer, "followups");
    detail.siteVisits = mapsOf(answer, "site_visits");
    detail.statusHistory = mapsOf(answer, "status_history");
    detail.conversionHistory = mapsOf(answer, "conversion_history");
    detail.quotation = mapAt(answer, "quotation");
    return detail;
}

ServerCrmLeadDetail::RowText ServerCrmLeadDetail::followupRow(const json &followup)
{
    QString lines = text(followup, "note") + QStringLiteral("\nNext: ") + text(followup, "next_follow_up_date");
    const QString completion = text(followup, "completion_note");
    // The completion line appears when there is a note, while "Next: " stays even with no date
    // after it.
    if (!completion.isEmpty())
        lines += QStringLiteral("\nCompleted: ") + completion;
    return {text(followup, "follow_up_date") + kDot + text(followup, "status"), lines};
}

ServerCrmLeadDetail::RowText ServerCrmLeadDetail::siteVisitRow(const json &visit)
{
    QString lines = text(visit, "site_address") + QLatin1Char('\n') + text(visit, "requirement");
    const QString result = text(visit, "visit_result");
    if (!result.isEmpty())
        lines += QStringLiteral("\nResult: ") + result;
    return {text(visit, "visit_date") + QLatin1Char(' ') + text(visit, "visit_time") + kDot + text(visit, "status"),
            lines};
}

ServerCrmLeadDetail::RowText ServerCrmLeadDetail::statusRow(const json &change)
{
    return {text(change, "old_status") + QStringLiteral(" → ") + text(change, "new_status"),
            text(change, "changed_at") + kDot + text(change, "changed_by") + QLatin1Char('\n') + text(change, "notes")};
}

ServerCrmLeadDetail::RowText ServerCrmLeadDetail::conversionRow(const json &conversion)
{
    return {text(conversion, "conversion_type") + kDot + text(conversion, "reference_number"),
            text(conversion, "converted_at") + kDot + text(conversion, "conversion_status") + QLatin1Char('\n') +
                text(conversion, "notes")};
}

ServerCrmLeadDetail::RowText ServerCrmLeadDetail::quotationRow(const json &quotation)
{
    // On a const record operator[] must not be given an absent key, so contains() is asked first.
    // A missing total becomes null, which _crmRupees reads as 0.
    const auto total = quotation.is_object() && quotation.contains("grand_total") ? quotation["grand_total"] : json();
    return {text(quotation, "quotation_number") + kDot + text(quotation, "customer_name"),
            text(quotation, "quotation_date") + kDot + text(quotation, "status") + QLatin1Char('\n') +
                ServerCrmValues::_crmRupees(total)};
}

bool ServerCrmLeadDetail::isCompleted(const json &followup)
{
    // An exact, case-sensitive match: "completed" or a missing status counts as not completed.
    return text(followup, "status") == QLatin1String("Completed");
}

QString ServerCrmLeadDetail::statusOf(const json &lead)
{
    return text(lead, "status");
}

} // namespace erp
