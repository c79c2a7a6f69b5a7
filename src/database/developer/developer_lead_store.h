#pragma once

#include "database/sqlite/database.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// The development desk's prospects and their follow-up history.
class DeveloperLeadStore {
public:
    explicit DeveloperLeadStore(Database &database) : m_database(database) {}

    // Every lead, newest id first.
    Rows developerLeads();
    // The next "DEV-LEAD-" number to show on the form; the lead is saved
    // under the number the form sends.
    QString nextDeveloperLeadNumber();
    // Writes the values that name a developer_leads column (never `id`) with
    // updated_at now: a new row without an id, else that row. Answers the id.
    // A missing name or number, or a repeated number, fails on the table.
    qint64 saveDeveloperLead(const QVariantMap &values, std::optional<qint64> id = std::nullopt);
    // A "Completed" follow-up row; a non-empty next date also becomes the
    // lead's next_follow_up. Both in one transaction.
    void addDeveloperFollowup(const QString &followUpDate, qint64 leadId, const QString &nextFollowUpDate,
                              const QString &note);

private:
    Database &m_database;
};

} // namespace erp
