#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace erp {

// The one site visit a lead's visit dialog works on, the order its history
// lists the visits in, and the dialog's first entries and saved row.
class CrmSiteVisitRules {
public:
    // The dialog's entries as texts (the estimate with two decimals).
    struct Entries {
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
    };

    static const QStringList &statuses();
    // Visits by their read visit date (unreadable dates first), then id: the
    // stored "dd-MM-yyyy" text does not sort by time across months and years.
    static QList<QVariantMap> ordered(QList<QVariantMap> visits);
    // The latest of `ordered`, none without visits.
    static std::optional<QVariantMap> visitToEdit(const QList<QVariantMap> &visits);
    // A visit's NULL value falls back to the lead's; an empty text stays.
    static Entries initialEntries(const QVariantMap &lead, const std::optional<QVariantMap> &visit);
    // The `crm_lead_site_visits` row of the entries, texts trimmed, the
    // estimate read leniently (anything but a plain decimal is 0).
    static QVariantMap visitRow(const QVariantMap &lead, const Entries &entries);
};

} // namespace erp
