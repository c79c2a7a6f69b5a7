/*
 * Carries a site visit from JSON into editable texts and back into JSON. startValues() merges the
 * visit, the lead and the date handed in; the two refusal functions then look at the visit date
 * and the estimated value, and other fields go unchecked. body() does not repeat those checks: it
 * would send an unreadable value as 0, and it sends an unlisted status as the first one.
 */
#include "models/server/server_crm_site_visit_form.h"

#include "models/server/server_crm_values.h"
#include "models/server/server_value_rules.h"
#include "utils/money.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

std::optional<double> valueOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Blank text fails to parse and "inf" fails the finite test, so both are refused like a
    // negative number.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

const QStringList &ServerCrmSiteVisitForm::statuses()
{
    static const QStringList list{QStringLiteral("Scheduled"), QStringLiteral("Completed"),
                                  QStringLiteral("Rescheduled"), QStringLiteral("Cancelled")};
    return list;
}

ServerCrmSiteVisitForm ServerCrmSiteVisitForm::startValues(const json &lead, const std::optional<json> &visit,
                                                           const QDate &today)
{
    const json none = json::object();
    const json &entry = visit ? *visit : none;
    const auto pick = [&entry](const char *key, const QString &otherwise) {
        const QString own = ServerCrmValues::text(entry, key);
        // Empty counts as missing: a visit saved with no address opens with the lead's address
        // again.
        return own.isEmpty() ? otherwise : own;
    };
    const auto leadText = [&lead](const char *key) { return ServerCrmValues::text(lead, key); };
    ServerCrmSiteVisitForm form;
    form.customerName = pick("customer_name", leadText("name"));
    form.visitDate = pick("visit_date", ServerValueRules::_dateText(today));
    form.visitTime = pick("visit_time", QString());
    form.assignedTo = pick("assigned_to", leadText("assigned_to"));
    form.siteAddress = pick("site_address", leadText("address"));
    form.requirement = pick("requirement", leadText("requirement"));
    const json expected = lead.is_object() && lead.contains("expected_value") ? lead["expected_value"] : json();
    // The visit's own value is shown as sent, so 2500.5 gives "2500.5", and 0 gives "0" and does
    // not fall back. The lead's 2500.5 comes as "2500.50".
    form.estimatedValue = pick("estimated_value", ServerCrmValues::_crmMoney(expected));
    const QString status = ServerCrmValues::text(entry, "status");
    form.status = statuses().contains(status) ? status : statuses().first();
    form.notes = pick("notes", QString());
    form.visitResult = pick("visit_result", QString());
    form.nextFollowUpDate = pick("next_follow_up_date", QString());
    return form;
}

QString ServerCrmSiteVisitForm::dateRefusal() const
{
    // Tests for emptiness alone; the text is not parsed as a date.
    return visitDate.trimmed().isEmpty() ? QStringLiteral("Visit date is required.") : QString();
}

QString ServerCrmSiteVisitForm::valueRefusal() const
{
    return valueOf(estimatedValue) ? QString() : QStringLiteral("Enter an estimated value of 0 or more.");
}

json ServerCrmSiteVisitForm::body() const
{
    const auto trimmed = [](const QString &text) { return text.trimmed().toStdString(); };
    const QString chosen = statuses().contains(status) ? status : statuses().first();
    // A list of pairs that each start with a string becomes a JSON object, and ordered_json keeps
    // the keys in the order written.
    return {{"customer_name", trimmed(customerName)},
            {"visit_date", trimmed(visitDate)},
            {"visit_time", trimmed(visitTime)},
            {"assigned_to", trimmed(assignedTo)},
            {"site_address", trimmed(siteAddress)},
            {"requirement", trimmed(requirement)},
            {"estimated_value", Money::roundPaise(valueOf(estimatedValue).value_or(0))},
            {"status", chosen.toStdString()},
            {"notes", trimmed(notes)},
            {"visit_result", trimmed(visitResult)},
            {"next_follow_up_date", trimmed(nextFollowUpDate)}};
}

} // namespace erp
