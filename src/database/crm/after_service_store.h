#pragma once

#include "database/sqlite/database.h"

#include <QDate>
#include <QDateTime>

namespace erp {

// After-service follow-up leads of delivered job cards: the lead with its
// four reminders (a call on the third day, WhatsApp after three and six
// months, a call after a year), created in the delivery's transaction, and
// the reads of the follow-up page.
class AfterServiceStore {
public:
    struct Summary {
        qint64 today = 0;
        qint64 overdue = 0;
        qint64 upcoming = 0;
        qint64 completed = 0;
    };

    explicit AfterServiceStore(Database &database) : m_database(database) {}

    // Creates the card's lead, or reactivates a cancelled one with a fresh
    // ladder; a live lead is left as it is. `stamp` is the delivery's time
    // stamp text, `delivery` the same moment.
    static void ensureLeadForDeliveredJob(Transaction &txn, qint64 jobCardId, const QDateTime &delivery,
                                          const QString &stamp);
    // The invoice of a delivered card was cancelled: the lead is cancelled
    // with its pending reminders.
    static void cancelLeadForJobCard(Transaction &txn, qint64 jobCardId, const QString &now);

    // The four due dates of a ladder delivered at `delivery`.
    static QList<QDate> ladderDates(const QDate &delivery);

    // Counts of live leads by their next pending reminder against `today`;
    // a lead counts once, and a completed lead as completed.
    Summary getAfterServiceSummary(const QDate &today);
    // Leads with their next pending reminder, pending count and converted
    // CRM lead number, next due date first (leads without one last), newest
    // first within a date. `limit` below 0 reads all.
    Rows getAfterServiceLeads(qint64 limit = -1, qint64 offset = 0);
    Rows getAfterServiceReminders(qint64 leadId);
    Rows getAfterServiceCommunications(qint64 leadId);
    Rows getAfterServiceConversions(qint64 leadId);

    static void ensureIndexes(SqlExecutor &db);

private:
    Database &m_database;
};

} // namespace erp
