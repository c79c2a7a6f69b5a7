#pragma once

#include "database/sqlite/database.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace erp {

// CRM leads, their LEAD numbers and status history. The lead page decides a
// lead's status; the store writes it, stamps every change and keeps a lead
// and its history row in one transaction.
class CrmLeadStore {
public:
    using Clock = std::function<QDateTime()>;

    struct Inserted {
        qint64 id = 0;
        QString leadNumber;
    };

    // No clock: the local wall clock.
    explicit CrmLeadStore(Database &database, Clock clock = {});

    // Newest first ("id DESC"); `limit` below 0 reads all.
    Rows getCrmLeads(qint64 limit = -1, qint64 offset = 0);
    qint64 countCrmLeads();
    // StateError "Lead not found. Please refresh CRM." when missing.
    Row getCrmLead(qint64 leadId);
    Rows getCustomerCrmLeads(qint64 customerId);
    // A preview of the next number; inserts take their own.
    QString generateCrmLeadNumber();

    // Without (or with an empty) `lead_number` the next number is taken in
    // the inserting transaction; a given number is stored as given. The
    // optional history row gets the new lead's id and number.
    Inserted insertCrmLead(const QVariantMap &values, const std::optional<QVariantMap> &history = std::nullopt);
    // Stamps `updated_at` over any value in the map; the history row is
    // written only when the lead was changed.
    int updateCrmLead(qint64 leadId, const QVariantMap &values,
                      const std::optional<QVariantMap> &history = std::nullopt);
    static int updateCrmLead(Transaction &txn, qint64 leadId, const QVariantMap &values, const QString &stamp,
                             const std::optional<QVariantMap> &history = std::nullopt);
    // The lead form's edit: in one transaction, refuses a lead locked by a
    // conversion ("This lead is locked because it has an active converted
    // document.") and one whose `updated_at` is no longer the text the form
    // read when it opened (a follow-up or another device changed it meanwhile),
    // then updates it with its history row. StateError for each refusal and
    // for a lead that is gone.
    int updateCrmLeadFromForm(qint64 leadId, const QVariantMap &values, const QVariant &openedUpdatedAt,
                              const std::optional<QVariantMap> &history = std::nullopt);
    // A status set by hand: in one transaction, refuses a lead locked by a
    // conversion (false, nothing written), then writes the status, the lost
    // reason and the history row (`changed_at` stamped here). StateError
    // "Lead not found. Please refresh CRM." for a lead that is gone.
    bool changeCrmLeadStatus(qint64 leadId, const QString &status, const QString &lostReason,
                             const QVariantMap &history);
    // The lead's first conversion row that locks it (an active "Sales Bill" or
    // "Service Job Card" with a reference), newest first; none when unlocked.
    static std::optional<Row> activeLeadLock(const SqlReader &db, qint64 leadId);
    // Refuses a lead with an active sales bill or job card conversion;
    // otherwise removes the lead with its follow-ups, site visits, history and
    // conversions, and keeps its number from being issued again.
    int deleteCrmLead(qint64 leadId);
    qint64 insertCrmLeadStatusHistory(const QVariantMap &values);
    Rows getCrmLeadStatusHistory(qint64 leadId);

    // The lead insert of a caller's transaction (numbering as above).
    static Inserted insertCrmLead(Transaction &txn, const QVariantMap &values,
                                  const std::optional<QVariantMap> &history = std::nullopt);

private:
    QString stamp() const;

    Database &m_database;
    Clock m_clock;
};

} // namespace erp
