/*
 * Works out which visit a lead's dialog edits, what its fields start with and the row it saves.
 * ordered sorts by the read date and then the id, visitToEdit takes its last entry, initialEntries
 * fills the fields from that visit or, without one, from the lead, and visitRow turns the edited
 * fields back into column values. Nothing is kept between calls, so the caller hands in the lead
 * and the visits each time.
 */
#include "models/crm/crm_site_visit_rules.h"

#include "models/crm/crm_followup_rules.h"
#include "utils/money.h"
#include "utils/money_text.h"

#include <algorithm>

namespace erp {

namespace {

// The visit's value when it is not NULL, else the lead's, else empty.
QString visitOrLead(const std::optional<QVariantMap> &visit, const char *visitKey, const QVariantMap &lead,
                    const char *leadKey)
{
    if (visit) {
        const QVariant own = visit->value(QLatin1String(visitKey));
        if (Lenient::isPresent(own))
            return Lenient::toText(own);
    }
    // A null leadKey marks a field with no counterpart on the lead, so it starts empty.
    return leadKey ? Lenient::toText(lead.value(QLatin1String(leadKey))) : QString();
}

} // namespace

const QStringList &CrmSiteVisitRules::statuses()
{
    // The first entry doubles as the default that initialEntries falls back to, so its place
    // matters.
    static const QStringList list{QStringLiteral("Scheduled"), QStringLiteral("Completed"),
                                  QStringLiteral("Rescheduled"), QStringLiteral("Cancelled")};
    return list;
}

QList<QVariantMap> CrmSiteVisitRules::ordered(QList<QVariantMap> visits)
{
    std::stable_sort(visits.begin(), visits.end(), [](const QVariantMap &a, const QVariantMap &b) {
        const std::optional<QDate> left = CrmFollowupRules::parseDate(a.value(QStringLiteral("visit_date")));
        const std::optional<QDate> right = CrmFollowupRules::parseDate(b.value(QStringLiteral("visit_date")));
        // Exactly one date is readable: the visit without one goes first, so visitToEdit picks
        // such a visit only when no visit has a readable date.
        if (left.has_value() != right.has_value())
            return !left.has_value();
        // Compared as dates: 20-12-2024 comes before 05-01-2025, though its text sorts after it.
        if (left && *left != *right)
            return *left < *right;
        // Equal dates, or two unreadable ones, fall to the id, so of two visits on the latest day
        // the higher id is the one edited.
        return Lenient::toInt(a.value(QStringLiteral("id"))) < Lenient::toInt(b.value(QStringLiteral("id")));
    });
    return visits;
}

std::optional<QVariantMap> CrmSiteVisitRules::visitToEdit(const QList<QVariantMap> &visits)
{
    if (visits.isEmpty())
        return std::nullopt;
    return ordered(visits).last();
}

CrmSiteVisitRules::Entries CrmSiteVisitRules::initialEntries(const QVariantMap &lead,
                                                             const std::optional<QVariantMap> &visit)
{
    Entries entries;
    entries.visitDate = visitOrLead(visit, "visit_date", lead, nullptr);
    entries.visitTime = visitOrLead(visit, "visit_time", lead, nullptr);
    entries.notes = visitOrLead(visit, "notes", lead, nullptr);
    entries.visitResult = visitOrLead(visit, "visit_result", lead, nullptr);
    entries.assignedTo = visitOrLead(visit, "assigned_to", lead, "assigned_to");
    entries.siteAddress = visitOrLead(visit, "site_address", lead, "address");
    entries.requirement = visitOrLead(visit, "requirement", lead, "requirement");
    entries.nextFollowUpDate = visitOrLead(visit, "next_follow_up_date", lead, "next_follow_up");
    // With a visit the estimate is the visit's own; the lead's expected value is read only when
    // there is none.
    const QVariant estimate =
        visit ? visit->value(QStringLiteral("estimated_value")) : lead.value(QStringLiteral("expected_value"));
    entries.estimatedValue = MoneyText::fixed2(Lenient::toDouble(estimate));
    const QString status = visit ? Lenient::toText(visit->value(QStringLiteral("status"))) : QString();
    // The match is exact, so a status in other case or spelling, like a missing one, starts as
    // Scheduled.
    entries.status = statuses().contains(status) ? status : statuses().first();
    return entries;
}

QVariantMap CrmSiteVisitRules::visitRow(const QVariantMap &lead, const Entries &entries)
{
    // The row carries the lead's id but none for the visit itself.
    return {{QStringLiteral("lead_id"), lead.value(QStringLiteral("id"))},
            {QStringLiteral("lead_number"), Lenient::toText(lead.value(QStringLiteral("lead_number")))},
            {QStringLiteral("customer_name"), Lenient::toText(lead.value(QStringLiteral("name")))},
            {QStringLiteral("visit_date"), entries.visitDate.trimmed()},
            {QStringLiteral("visit_time"), entries.visitTime.trimmed()},
            {QStringLiteral("assigned_to"), entries.assignedTo.trimmed()},
            {QStringLiteral("site_address"), entries.siteAddress.trimmed()},
            {QStringLiteral("requirement"), entries.requirement.trimmed()},
            {QStringLiteral("estimated_value"), Lenient::toDouble(entries.estimatedValue)},
            {QStringLiteral("status"), entries.status},
            {QStringLiteral("notes"), entries.notes.trimmed()},
            {QStringLiteral("visit_result"), entries.visitResult.trimmed()},
            {QStringLiteral("next_follow_up_date"), entries.nextFollowUpDate.trimmed()}};
}

} // namespace erp
