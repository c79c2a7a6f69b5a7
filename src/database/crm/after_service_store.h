#pragma once

#include "database/sqlite/database.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <optional>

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

    using Clock = std::function<QDateTime()>;

    // No clock: the local wall clock. "Today" and every stamp of the
    // reminder actions come from it.
    explicit AfterServiceStore(Database &database, Clock clock = {});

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
    // One lead with the same added fields; none when it is gone.
    std::optional<Row> getAfterServiceLead(qint64 leadId);
    // The list's rows of these leads, in the order of `ids`.
    static Rows leadRows(const SqlReader &reader, const QList<qint64> &ids);
    Rows getAfterServiceReminders(qint64 leadId);
    Rows getAfterServiceCommunications(qint64 leadId);
    Rows getAfterServiceConversions(qint64 leadId);

    // Reminder actions. A reminder is worked only when due, Pending and
    // after every earlier reminder of its lead is completed, and never on a
    // cancelled lead; each action writes a communication row.
    void saveAfterServiceReminderCorrection(const QString &details, qint64 leadId, qint64 reminderId);
    void markAfterServiceReminderCorrectionDone(qint64 leadId, qint64 reminderId);
    // The rating is clamped to 1..5.
    void completeAfterServiceReminderSatisfied(qint64 leadId, qint64 reminderId, qint64 rating);
    // `id`, `lead_number` and `created_now` of the CRM lead; a reminder
    // already linked to a stored lead returns that lead's row, unchanged.
    QVariantMap convertAfterServiceReminderToCrm(qint64 leadId, qint64 reminderId);
    // A free log entry; `reminderId` 0 for none.
    void saveAfterServiceCommunication(qint64 leadId, qint64 reminderId, const QString &communicationType,
                                       const QString &staffName, const QString &customerResponse, const QString &notes,
                                       const QString &nextAction);

private:
    // The ids of one page of the lead list, in its order.
    static QList<qint64> leadPageIds(const SqlReader &reader, qint64 limit, qint64 offset);

    QString stamp() const;
    Row requireActionableReminder(Transaction &txn, qint64 leadId, qint64 reminderId) const;
    static void refreshLeadStatus(Transaction &txn, qint64 leadId, const QString &stamp);

    Database &m_database;
    Clock m_clock;
};

} // namespace erp
