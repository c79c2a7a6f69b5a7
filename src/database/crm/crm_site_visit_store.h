#pragma once

#include "database/sqlite/database.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace erp {

// Site visits of CRM leads. A visit and the lead change it brings (status,
// reminder) are written in one transaction, so a retried save never leaves a
// visit without its lead change or stores the visit twice over half a save.
class CrmSiteVisitStore {
public:
    using Clock = std::function<QDateTime()>;

    // No clock: the local wall clock.
    explicit CrmSiteVisitStore(Database &database, Clock clock = {});

    Rows getCrmLeadSiteVisits(qint64 leadId);
    // Stamps `updated_at` over any value in the map. The optional lead update
    // (columns of `crm_leads`) applies to the visit's lead.
    qint64 insertCrmLeadSiteVisit(const QVariantMap &values,
                                  const std::optional<QVariantMap> &leadUpdate = std::nullopt);
    int updateCrmLeadSiteVisit(qint64 visitId, const QVariantMap &values,
                               const std::optional<QVariantMap> &leadUpdate = std::nullopt);

    // The visit dialog's save: in one transaction, refuses a lead that a
    // converted document locks ("Site visits and other activities are locked
    // for this converted lead.", StateError), inserts the visit (no `visitId`)
    // or updates that visit of the lead, and sets the lead's status to "Site
    // Visit" and its reminder to the visit's next date. Returns the visit id.
    qint64 saveCrmLeadSiteVisit(const QVariantMap &visit, std::optional<qint64> visitId);

private:
    // The visit's columns with the stamp, after both maps passed the column check.
    QVariantMap stampedRow(const QVariantMap &values, const std::optional<QVariantMap> &leadUpdate) const;

    Database &m_database;
    Clock m_clock;
};

} // namespace erp
