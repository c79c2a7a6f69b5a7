#pragma once

#include "database/sqlite/database.h"
#include "models/service/service_job_card_notes.h"

#include <QDateTime>
#include <QSet>

#include <functional>

namespace erp {

class CustomerAccountAnnouncer;

// The status workflow of service job cards: an active service invoice locks
// a card to delivery, completion needs fully reserved work, invoicing and
// delivery need a live invoice, a cancelled card is frozen, and delivery
// starts the after-service ladder.
class ServiceJobCardWorkflowStore {
public:
    using Clock = std::function<QDateTime()>;

    // No clock: the local wall clock.
    explicit ServiceJobCardWorkflowStore(Database &database, Clock clock = {},
                                         CustomerAccountAnnouncer *announcer = nullptr);

    bool hasServiceJobCardWork(qint64 jobCardId);
    static bool hasActiveLinkedServiceInvoice(const SqlReader &db, qint64 jobCardId);
    // Keys that `service_job_cards` lacks fail with an argument error naming
    // them, before any SQL.
    int updateServiceJobCard(qint64 jobCardId, const QVariantMap &values);
    static int updateServiceJobCard(Transaction &txn, qint64 jobCardId, const QVariantMap &values);
    // 1 when changed, 0 when the card already had the status.
    int updateServiceJobCardStatus(qint64 jobCardId, const QString &status, const QString &notes = {},
                                   bool createAfterServiceCrm = true);
    // Completion in one transaction: the completion section appended to the
    // notes as stored now (not as a screen last saw them), updated_at, and
    // the change to "Completed" whose history row carries the completion note
    // or "Job Card completed". Refuses a checklist with a problem
    // (ServiceJobCardNotes::firstCompletionProblem) and a card that is
    // already completed; any refusal leaves the card as it was.
    int completeServiceJobCard(qint64 jobCardId, const QString &completionNote,
                               const QList<ServiceJobCardChecklistItem> &checklist);
    // One transaction: the status, the CRM conversions, the linked sales bill
    // and the card's reservations and serials given back.
    int cancelServiceJobCard(qint64 jobCardId);

    // One status history row; `changed_by` stays empty for status changes.
    static void recordStatusChange(Transaction &txn, qint64 jobCardId, const QString &jobCardNumber,
                                   const QString &oldStatus, const QString &newStatus, const QString &changedAt,
                                   const QString &notes);

private:
    int changeStatus(Transaction &txn, qint64 jobCardId, const QString &status, const QString &notes,
                     bool createAfterServiceCrm, const QDateTime &moment);

    Database &m_database;
    Clock m_clock;
    CustomerAccountAnnouncer *m_announcer;
};

} // namespace erp
