/*
 * Fills the lead form from a lead's JSON, checks it and builds the body to send. The fields stay
 * as texts in between, so an unreadable amount or id can be held until refusal() names it. The
 * order is startValues(), the user's edits, nameMissing() and refusal(), then body(), which does
 * not refuse anything but puts a default in place of an amount, id or choice it cannot use. The
 * choice lists serve both ends: their entries limit what is shown at the start and what is sent.
 */
#include "models/server/server_crm_lead_form.h"

#include "models/server/server_crm_values.h"
#include "utils/money.h"

#include <cmath>

namespace erp {

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The default is the first entry, so the order of departments() and statuses() decides it and the
// list must not be empty.
QString listedOr(const QStringList &listed, const QString &chosen)
{
    return listed.contains(chosen) ? chosen : listed.first();
}

std::optional<double> expectedValueOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

std::optional<qint64> customerIdOf(const QString &text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    // Blank, "0", "-4" and "12.5" all give no id, so refusal() has to tell a blank field from a
    // wrong one itself.
    if (!ok || id < 1)
        return std::nullopt;
    return id;
}

} // namespace

const QStringList &ServerCrmLeadForm::departments()
{
    static const QStringList list{QStringLiteral("CCTV"), QStringLiteral("Computer & Laptop"),
                                  QStringLiteral("Mobile")};
    return list;
}

const QStringList &ServerCrmLeadForm::priorities()
{
    static const QStringList list{QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High"),
                                  QStringLiteral("Urgent")};
    return list;
}

const QStringList &ServerCrmLeadForm::temperatures()
{
    static const QStringList list{QStringLiteral("HOT"), QStringLiteral("WARM"), QStringLiteral("COLD")};
    return list;
}

const QStringList &ServerCrmLeadForm::statuses()
{
    static const QStringList list{QStringLiteral("New"),        QStringLiteral("Follow-up"),
                                  QStringLiteral("Site Visit"), QStringLiteral("Quotation Sent"),
                                  QStringLiteral("Won"),        QStringLiteral("Lost")};
    return list;
}

const QString &ServerCrmLeadForm::lostStatus()
{
    // "Lost" has to stay the last status, as the reason check and body() compare against this
    // entry.
    return statuses().last();
}

QString ServerCrmLeadForm::departmentOr(const QString &chosen)
{
    return listedOr(departments(), chosen);
}

QString ServerCrmLeadForm::priorityOr(const QString &chosen)
{
    // "Normal" is the second entry, so listedOr would give "Low" here.
    return priorities().contains(chosen) ? chosen : QStringLiteral("Normal");
}

QString ServerCrmLeadForm::temperatureOr(const QString &chosen)
{
    return temperatures().contains(chosen) ? chosen : QStringLiteral("WARM");
}

QString ServerCrmLeadForm::statusOr(const QString &chosen)
{
    return listedOr(statuses(), chosen);
}

ServerCrmLeadForm ServerCrmLeadForm::startValues(const std::optional<nlohmann::ordered_json> &lead)
{
    const nlohmann::ordered_json none = nlohmann::ordered_json::object();
    const nlohmann::ordered_json &from = lead ? *lead : none;
    const auto text = [&from](const char *key, const QString &fallback = QString()) {
        const QString value = ServerCrmValues::text(from, key);
        return value.isEmpty() ? fallback : value;
    };
    ServerCrmLeadForm form;
    form.name = text("name");
    form.mobile = text("mobile");
    form.whatsapp = text("whatsapp");
    form.address = text("address");
    form.requirement = text("requirement");
    form.department = departmentOr(text("department"));
    // A saved lead with an empty source also starts as "Walk-in", since text() treats empty like
    // missing.
    form.leadSource = text("lead_source", QStringLiteral("Walk-in"));
    form.leadSourceDetail = text("lead_source_detail");
    // A missing amount becomes "0.00", which passes the check in refusal(), so a new lead can be
    // saved without touching the field.
    form.expectedValue = ServerCrmValues::_crmMoney(
        from.is_object() ? from.value("expected_value", nlohmann::ordered_json()) : nlohmann::ordered_json());
    form.assignedTo = text("assigned_to");
    form.priority = priorityOr(text("priority"));
    // Upper-cased first, so "hot" from the server is kept as "HOT" instead of falling back to
    // "WARM".
    form.temperature = temperatureOr(text("temperature").toUpper());
    form.status = statusOr(text("status"));
    form.lostReason = text("lost_reason");
    form.nextFollowUp = text("next_follow_up");
    form.nextAction = text("next_action");
    const qint64 customer = ServerCrmValues::wholeNumber(from, "customer_id");
    form.customerId = customer > 0 ? QString::number(customer) : QString();
    form.notes = text("notes");
    return form;
}

QString ServerCrmLeadForm::refusal() const
{
    if (status == lostStatus() && lostReason.trimmed().isEmpty())
        return QStringLiteral("Lost reason is required for a Lost lead.");
    if (!expectedValueOf(expectedValue))
        return QStringLiteral("Enter a valid expected value.");
    if (!customerId.trimmed().isEmpty() && !customerIdOf(customerId))
        return QStringLiteral("Server Customer ID must be a positive number.");
    return {};
}

nlohmann::ordered_json ServerCrmLeadForm::body() const
{
    const std::optional<qint64> customer = customerIdOf(customerId);
    // Sent in paise: a typed 10.005 must not reach the server as 10.005.
    const double expected = Money::roundPaise(expectedValueOf(expectedValue).value_or(0)) + 0.0;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["name"] = utf8(name.trimmed());
    body["mobile"] = utf8(mobile.trimmed());
    body["whatsapp"] = utf8(whatsapp.trimmed());
    body["address"] = utf8(address.trimmed());
    body["requirement"] = utf8(requirement.trimmed());
    body["department"] = utf8(departmentOr(department));
    body["lead_source"] = utf8(leadSource.trimmed());
    body["lead_source_detail"] = utf8(leadSourceDetail.trimmed());
    // A typed "-0" passes the check, since -0.0 < 0 is false; it equals 0 here and goes as plain
    // 0.0.
    body["expected_value"] = expected == 0 ? 0.0 : expected;
    body["assigned_to"] = utf8(assignedTo.trimmed());
    body["priority"] = utf8(priorityOr(priority));
    body["temperature"] = utf8(temperatureOr(temperature));
    body["next_follow_up"] = utf8(nextFollowUp.trimmed());
    body["next_action"] = utf8(nextAction.trimmed());
    body["status"] = utf8(statusOr(status));
    // With another status the key is still sent, with empty text in place of the reason held in
    // the form.
    body["lost_reason"] = utf8(status == lostStatus() ? lostReason.trimmed() : QString());
    body["notes"] = utf8(notes.trimmed());
    body["customer_id"] = customer ? nlohmann::ordered_json(*customer) : nlohmann::ordered_json();
    return body;
}

} // namespace erp
