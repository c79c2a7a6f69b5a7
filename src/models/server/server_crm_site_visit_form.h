#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace erp {

// A site visit of a server CRM lead as its dialog holds it: start values
// from the visit being edited where it has them, else from the lead or a
// default, the two checks and the body of eleven keys that adds or updates
// the visit.
struct ServerCrmSiteVisitForm {
    QString customerName;
    QString visitDate;
    QString visitTime;
    QString assignedTo;
    QString siteAddress;
    QString requirement;
    QString estimatedValue;
    QString status;
    QString notes;
    QString visitResult;
    QString nextFollowUpDate;

    static const QStringList &statuses();

    static ServerCrmSiteVisitForm startValues(const nlohmann::ordered_json &lead,
                                              const std::optional<nlohmann::ordered_json> &visit, const QDate &today);

    // The message for the visit date field, then the one for the estimated
    // value; empty when the form may be sent.
    QString dateRefusal() const;
    QString valueRefusal() const;
    // Only for a form whose checks passed; the estimated value goes as a
    // number rounded to paise.
    nlohmann::ordered_json body() const;
};

} // namespace erp
