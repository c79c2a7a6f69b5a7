#pragma once

#include "database/sqlite/database.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace erp {

// Follow-ups of CRM leads and the lead reminder they move. Both writes carry
// the lead's `next_follow_up` and `updated_at` as the screen read them and
// change the lead only while both are unchanged and the lead is open, so a
// stale screen never moves another user's reminder.
class CrmFollowupStore {
public:
    using Clock = std::function<QDateTime()>;

    static inline const QString kKeep = QStringLiteral("keep");
    static inline const QString kSet = QStringLiteral("set");
    static inline const QString kClear = QStringLiteral("clear");

    // No clock: the local wall clock. "Today" is the clock's date.
    explicit CrmFollowupStore(Database &database, Clock clock = {});

    // Returns the new follow-up's id; the lead's reminder becomes its next date.
    qint64 insertCrmLeadFollowup(const QVariantMap &values, const QString &readNextFollowUp,
                                 const QString &readUpdatedAt);
    // true when this call changed the lead's reminder.
    bool completeCrmLeadFollowup(qint64 followupId, const QString &completionNote, const QString &readNextFollowUp,
                                 const QString &readUpdatedAt, const QString &nextReminderDate,
                                 const QString &reminderAction);
    // Dated follow-ups by date, then undated ones, ties by id.
    Rows getCrmLeadFollowups(qint64 leadId);
    // Follow-ups of every lead of the customer with the lead's fields, newest first.
    Rows getCustomerCrmFollowups(qint64 customerId);

private:
    QDateTime now() const { return m_clock(); }

    Database &m_database;
    Clock m_clock;
};

} // namespace erp
