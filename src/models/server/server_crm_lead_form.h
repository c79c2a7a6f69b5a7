#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace erp {

// What the server CRM lead form holds and sends: its start values from a
// lead (or a new lead's defaults), the checks that run when it is saved and
// the one body of 18 keys that creates or updates the lead.
struct ServerCrmLeadForm {
    QString name;
    QString mobile;
    QString whatsapp;
    QString address;
    QString requirement;
    QString department;
    QString leadSource;
    QString leadSourceDetail;
    QString expectedValue;
    QString assignedTo;
    QString priority;
    QString temperature;
    QString status;
    // Kept while another status is chosen, sent only with "Lost".
    QString lostReason;
    QString nextFollowUp;
    QString nextAction;
    QString customerId;
    QString notes;

    // The choices of the drop-downs (and of the lead list's filters), in order.
    static const QStringList &departments();
    static const QStringList &priorities();
    static const QStringList &temperatures();
    static const QStringList &statuses();
    static const QString &lostStatus();

    // A drop-down's choice, or its default ("CCTV", "Normal", "WARM", "New")
    // when it holds none of its listed values.
    static QString departmentOr(const QString &chosen);
    static QString priorityOr(const QString &chosen);
    static QString temperatureOr(const QString &chosen);
    static QString statusOr(const QString &chosen);

    // The new lead's values, or those of the lead as the server sent it.
    static ServerCrmLeadForm startValues(const std::optional<nlohmann::ordered_json> &lead = std::nullopt);

    bool nameMissing() const { return name.trimmed().isEmpty(); }
    // The first refusal after the name's: a Lost lead without a reason, an
    // expected value that is no number of 0 or more, a customer id that is
    // not a whole number above 0; empty when the form may be sent.
    QString refusal() const;
    // The whole lead in the server's key order; customer_id null when empty.
    // Only for a form whose checks passed.
    nlohmann::ordered_json body() const;
};

} // namespace erp
