/*
 * Moves service job cards through their statuses and guards field edits. Plain status changes,
 * completion and cancellation all pass through changeStatus, which checks invoice, parts and
 * labour, then updates the card and adds a history row. Completion first appends its note and
 * checklist to the card; cancellation afterwards cancels the linked bill and releases reserved
 * stock and serials. Each public operation that writes opens one transaction for all its steps and
 * takes the time once, if it needs it, so that its timestamps agree. Changed customer accounts are
 * announced after the cancelling transaction has returned.
 */
#include "database/service/service_job_card_workflow_store.h"

#include "database/crm/after_service_store.h"
#include "database/sales/sales_bill_cancellation_store.h"
#include "database/service/service_job_card_stock.h"
#include "models/customers/customer_account_announcer.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

namespace erp {

namespace {

// SQL condition for a bill that is not cancelled. NULL, empty and blank statuses count as ACTIVE:
// a status of two spaces is trimmed to nothing, turned into NULL and then replaced.
const QString kLiveBill = QStringLiteral("UPPER(COALESCE(NULLIF(TRIM(bill_status), ''), 'ACTIVE')) != 'CANCELLED'");

// The clock gives milliseconds and the timestamp takes microseconds, so 1700 ms becomes 1700000
// and the last three digits are always 0.
QString stampOf(const QDateTime &moment)
{
    return Timestamp::fromMicroseconds(moment.toMSecsSinceEpoch() * 1000);
}

} // namespace

ServiceJobCardWorkflowStore::ServiceJobCardWorkflowStore(Database &database, Clock clock,
                                                         CustomerAccountAnnouncer *announcer)
    : m_database(database), m_clock(std::move(clock)), m_announcer(announcer)
{
    // An empty clock falls back to the system time, so later methods can call it without a check.
    // The announcer may stay null and is tested before use.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

// Parts and labour both count as work. The numbered placeholder ?1 appears twice but takes one
// bound value, and LIMIT 1 ends the search at the first row found.
bool ServiceJobCardWorkflowStore::hasServiceJobCardWork(qint64 jobCardId)
{
    return !m_database
                .rawQuery(QStringLiteral("SELECT 1 FROM service_job_card_parts WHERE job_card_id = ?1 "
                                         "UNION ALL SELECT 1 FROM service_job_card_labour WHERE job_card_id = ?1 "
                                         "LIMIT 1"),
                          {jobCardId})
                .isEmpty();
}

bool ServiceJobCardWorkflowStore::hasActiveLinkedServiceInvoice(const SqlReader &db, qint64 jobCardId)
{
    const QString number =
        Lenient::toText(
            db.scalar(QStringLiteral("SELECT invoice_number FROM service_job_cards WHERE id = ? LIMIT 1"), {jobCardId}))
            .trimmed();
    // Without an invoice number only the card id may link a bill; comparing bill_number with an
    // empty text could match bills that have no number.
    if (number.isEmpty())
        return !db.rawQuery(QStringLiteral("SELECT id FROM bills WHERE service_job_card_id = ? AND ") + kLiveBill +
                                QStringLiteral(" ORDER BY id DESC LIMIT 1"),
                            {jobCardId})
                    .isEmpty();
    // The brackets around the OR matter: without them the check for cancelled bills would apply to
    // the bill number alone, and a cancelled bill linked by card id would count as active.
    return !db.rawQuery(QStringLiteral("SELECT id FROM bills WHERE (service_job_card_id = ? OR bill_number = ?) AND ") +
                            kLiveBill + QStringLiteral(" ORDER BY id DESC LIMIT 1"),
                        {jobCardId, number})
                .isEmpty();
}

// Checks the field names before opening a transaction, so a wrong name fails without starting one.
// The overload checks them again because completeServiceJobCard calls it directly.
int ServiceJobCardWorkflowStore::updateServiceJobCard(qint64 jobCardId, const QVariantMap &values)
{
    const QSet<QString> &columns = m_database.columnSet(QStringLiteral("service_job_cards"));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!columns.contains(it.key()))
            throw ArgumentError(QStringLiteral("Job Card has no field named \"%1\".").arg(it.key()));
    }
    return m_database.transaction([&](Transaction &txn) { return updateServiceJobCard(txn, jobCardId, values); });
}

// The order of checks decides the outcome: an unknown field throws first, then a cancelled card
// throws even when there is nothing to write, and only then do empty values answer 0. A card that
// does not exist matches no row in the update.
int ServiceJobCardWorkflowStore::updateServiceJobCard(Transaction &txn, qint64 jobCardId, const QVariantMap &values)
{
    const QSet<QString> &columns = txn.columnSet(QStringLiteral("service_job_cards"));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!columns.contains(it.key()))
            throw ArgumentError(QStringLiteral("Job Card has no field named \"%1\".").arg(it.key()));
    }
    const std::optional<Row> card = RowValue::first(
        txn.rawQuery(QStringLiteral("SELECT job_status FROM service_job_cards WHERE id = ? LIMIT 1"), {jobCardId}));
    if (card && RowValue::trimmedText(*card, QStringLiteral("job_status")).toUpper() == QLatin1String("CANCELLED"))
        throw GeneralError(QStringLiteral("Cancelled Job Cards cannot be edited."));
    if (values.isEmpty())
        return 0;
    return txn.update(QStringLiteral("service_job_cards"), values, QStringLiteral("id = ?"), {jobCardId});
}

int ServiceJobCardWorkflowStore::updateServiceJobCardStatus(qint64 jobCardId, const QString &status,
                                                            const QString &notes, bool createAfterServiceCrm)
{
    const QString next = status.trimmed();
    if (next.isEmpty())
        throw GeneralError(QStringLiteral("Job Card status cannot be empty."));
    // Taken once before the transaction, so the card, its history row and a follow-up lead carry
    // the same moment.
    const QDateTime moment = m_clock();
    return m_database.transaction(
        [&](Transaction &txn) { return changeStatus(txn, jobCardId, next, notes, createAfterServiceCrm, moment); });
}

// Checks run before any write, so a refused change throws with nothing written by this method.
// They also run before the test for an unchanged status: setting Completed again on a card whose
// parts are no longer fully reserved throws instead of answering 0. The follow-up flag matters
// only when the new status is Delivered.
int ServiceJobCardWorkflowStore::changeStatus(Transaction &txn, qint64 jobCardId, const QString &next,
                                              const QString &notes, bool createAfterServiceCrm, const QDateTime &moment)
{
    const std::optional<Row> card = RowValue::first(
        txn.rawQuery(QStringLiteral("SELECT id, job_card_number, job_status, invoice_number, invoice_status "
                                    "FROM service_job_cards WHERE id = ? LIMIT 1"),
                     {jobCardId}));
    if (!card)
        throw GeneralError(QStringLiteral("Service Job Card not found."));
    const QString current = RowValue::text(*card, QStringLiteral("job_status"));
    // A card without an invoice status counts as "Not Invoiced" and skips the lock below.
    const QString invoiceStatus = RowValue::isPresent(*card, QStringLiteral("invoice_status"))
                                      ? RowValue::trimmedText(*card, QStringLiteral("invoice_status"))
                                      : QStringLiteral("Not Invoiced");

    // An invoiced card is locked: the one step allowed is to Delivered, from Invoiced or
    // Completed. Repeating the current status is harmless and answers 0 before the later checks.
    // Cancelling such a card is refused here too.
    if (invoiceStatus == QLatin1String("Invoiced")) {
        if (current == next)
            return 0;
        const bool delivery = next == QLatin1String("Delivered") &&
                              (current == QLatin1String("Invoiced") || current == QLatin1String("Completed"));
        if (!delivery)
            throw StateError(QStringLiteral("This Job Card has an active Service Invoice. Only Delivery / Done is "
                                            "allowed. Cancel the invoice to reopen normal status changes."));
    }

    // Judges only the newest bill linked by card id or invoice number. If that one is cancelled
    // the change is refused, even when an older bill is still active.
    if (next == QLatin1String("Invoiced") || next == QLatin1String("Delivered")) {
        const QString number = RowValue::trimmedText(*card, QStringLiteral("invoice_number"));
        const std::optional<Row> bill = RowValue::first(
            number.isEmpty()
                ? txn.rawQuery(QStringLiteral("SELECT id, bill_status FROM bills WHERE service_job_card_id = ? "
                                              "ORDER BY id DESC LIMIT 1"),
                               {jobCardId})
                : txn.rawQuery(QStringLiteral("SELECT id, bill_status FROM bills WHERE service_job_card_id = ? "
                                              "OR bill_number = ? ORDER BY id DESC LIMIT 1"),
                               {jobCardId, number}));
        if (!bill ||
            RowValue::trimmedText(*bill, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED"))
            throw StateError(
                QStringLiteral("Create a Service Invoice before using Invoiced or Delivery / Done status."));
    }

    if (next == QLatin1String("Completed")) {
        const Rows parts = txn.rawQuery(QStringLiteral("SELECT product_name, quantity, reserved_quantity "
                                                       "FROM service_job_card_parts WHERE job_card_id = ? ORDER BY id"),
                                        {jobCardId});
        // Labour is looked up only when there are no parts, since one part is enough to count as
        // work.
        if (parts.isEmpty() &&
            txn.rawQuery(QStringLiteral("SELECT 1 FROM service_job_card_labour WHERE job_card_id = ? LIMIT 1"),
                         {jobCardId})
                .isEmpty())
            throw StateError(QStringLiteral("Add at least one Parts or Labour entry before completing this Job Card."));
        // Every part must be fully reserved. A part with quantity 5 and 3 reserved stops
        // completion with "Required: 5, Reserved: 3"; one without a stored reservation counts as
        // reserved in full.
        for (const Row &part : parts) {
            const qint64 quantity = RowValue::integer(part, QStringLiteral("quantity"));
            const qint64 reserved = RowValue::isPresent(part, QStringLiteral("reserved_quantity"))
                                        ? RowValue::integer(part, QStringLiteral("reserved_quantity"))
                                        : quantity;
            if (reserved < quantity)
                throw StateError(
                    QStringLiteral("Cannot complete Job Card. %1 is not fully reserved from stock. "
                                   "Required: %2, Reserved: %3.")
                        .arg(RowValue::text(part, QStringLiteral("product_name"), QStringLiteral("Product")))
                        .arg(quantity)
                        .arg(reserved));
        }
    }

    // An unchanged status writes nothing, not even a history row. It comes before the cancelled
    // check, so cancelling a cancelled card again answers 0 here instead of throwing.
    if (current == next)
        return 0;
    if (current.trimmed().toUpper() == QLatin1String("CANCELLED"))
        throw GeneralError(QStringLiteral("Cancelled Job Cards cannot be edited."));

    const QString stamp = stampOf(moment);
    QVariantMap change{{QStringLiteral("job_status"), next}, {QStringLiteral("updated_at"), stamp}};
    const bool delivered = next == QLatin1String("Delivered");
    // The follow-up decision is stored for both answers, 1 or 0, with the time it was made, so a
    // refusal can be told from a card where nobody has decided.
    if (delivered) {
        change.insert(QStringLiteral("actual_delivery_date"), Timestamp::datePart(stamp));
        change.insert(QStringLiteral("after_service_followup_required"), createAfterServiceCrm ? 1 : 0);
        change.insert(QStringLiteral("after_service_followup_decided_at"), stamp);
    }
    const int changed = txn.update(QStringLiteral("service_job_cards"), change, QStringLiteral("id = ?"), {jobCardId});
    recordStatusChange(txn, jobCardId, RowValue::text(*card, QStringLiteral("job_card_number")), current, next, stamp,
                       notes.trimmed());
    // Runs after the card has been marked Delivered and in the same transaction, so the lead is
    // created against the updated card.
    if (delivered && createAfterServiceCrm)
        AfterServiceStore::ensureLeadForDeliveredJob(txn, jobCardId, moment, stamp);
    return changed;
}

// Writes the note and checklist first and changes the status second, in one transaction. The
// checklist is checked before the transaction starts. The reservation rules of changeStatus still
// apply, and an error there leaves the callback after the notes were written, so both steps must
// stay in the same transaction.
int ServiceJobCardWorkflowStore::completeServiceJobCard(qint64 jobCardId, const QString &completionNote,
                                                        const QList<ServiceJobCardChecklistItem> &checklist)
{
    if (const std::optional<QString> problem = ServiceJobCardNotes::firstCompletionProblem(checklist))
        throw ArgumentError(*problem);
    const QDateTime moment = m_clock();
    return m_database.transaction([&](Transaction &txn) {
        const std::optional<Row> card = RowValue::first(txn.rawQuery(
            QStringLiteral("SELECT job_card_number, job_status, notes FROM service_job_cards WHERE id = ? LIMIT 1"),
            {jobCardId}));
        if (!card)
            throw GeneralError(QStringLiteral("Service Job Card not found."));
        // Refused before the notes are touched, so completing twice cannot append the checklist a
        // second time.
        if (RowValue::trimmedText(*card, QStringLiteral("job_status")).toUpper() == QLatin1String("COMPLETED"))
            throw StateError(RowValue::text(*card, QStringLiteral("job_card_number")) +
                             QStringLiteral(" is already Completed. The saved service checklist will not be opened "
                                            "again."));
        const QString note = completionNote.trimmed();
        // Goes through the checked update, which refuses a cancelled card before its parts are
        // looked at.
        updateServiceJobCard(
            txn, jobCardId,
            {{QStringLiteral("notes"),
              ServiceJobCardNotes::appendCompletion(RowValue::text(*card, QStringLiteral("notes")), note, checklist)},
             {QStringLiteral("updated_at"), stampOf(moment)}});
        return changeStatus(txn, jobCardId, QStringLiteral("Completed"),
                            note.isEmpty() ? QStringLiteral("Job Card completed") : note, true, moment);
    });
}

// Order matters here. The status change comes first because it may refuse; then the CRM history,
// the linked bill, the reservations and the serials follow. The bill must come before the
// reservations, since its result decides whether they still have to go back into stock.
int ServiceJobCardWorkflowStore::cancelServiceJobCard(qint64 jobCardId)
{
    const QDateTime moment = m_clock();
    QSet<qint64> customers;
    const int result = m_database.transaction([&](Transaction &txn) {
        const int changed =
            changeStatus(txn, jobCardId, QStringLiteral("Cancelled"),
                         QStringLiteral("Cancelled after confirmation and password verification."), false, moment);
        const std::optional<Row> card = RowValue::first(txn.rawQuery(
            QStringLiteral("SELECT job_card_number, invoice_number FROM service_job_cards WHERE id = ? LIMIT 1"),
            {jobCardId}));
        const QString number = card ? RowValue::text(*card, QStringLiteral("job_card_number")) : QString();
        // The CRM history is tied to the card by number, not id, so a card without a number has no
        // entry to update.
        if (!number.isEmpty()) {
            txn.rawUpdate(QStringLiteral("UPDATE crm_lead_conversion_history SET conversion_status = 'CANCELLED', "
                                         "notes = 'Service Job Card cancelled after password verification.' "
                                         "WHERE conversion_type = 'Service Job Card' AND reference_number = ?"),
                          {number});
        }
        bool billRestoredStock = false;
        const QString invoiceNumber = card ? RowValue::trimmedText(*card, QStringLiteral("invoice_number")) : QString();
        // changeStatus refuses to cancel a card whose invoice status is Invoiced, so a card gets
        // this far with an invoice number only if that status differs or the card was already
        // Cancelled.
        if (!invoiceNumber.isEmpty()) {
            const qint64 billId = Lenient::toInt(
                txn.scalar(QStringLiteral("SELECT id FROM bills WHERE bill_number = ? ORDER BY id DESC LIMIT 1"),
                           {invoiceNumber}));
            if (billId > 0) {
                const SalesBillCancellationStore::Result bill =
                    SalesBillCancellationStore::cancelSalesBill(txn, billId, CancelledPaymentSettlement{});
                customers += bill.customerIds;
                billRestoredStock = bill.changed > 0;
            }
        }
        // A cancelled card's parts can never be removed, so its reservations
        // come back now; a bill cancelled above already restored its lines.
        const ServiceJobCardStock::CardRef ref{jobCardId, number};
        // Runs in both cases, because the reservations must be cleared either way. For a part with
        // 2 reserved and 5 in stock, a card without a restored bill brings stock to 7; after a
        // bill has restored it, only the reservation drops to 0.
        ServiceJobCardStock::returnReservations(txn, ref, stampOf(moment),
                                                QStringLiteral("Service Job Card cancelled; reservation returned"),
                                                !billRestoredStock);
        ServiceJobCardStock::freeAllCardSerials(txn, jobCardId);
        return changed;
    });
    // Called after the transaction has returned, so listeners do not read accounts halfway through
    // the change, and an exception skips the call. The set is empty when no bill was cancelled.
    if (m_announcer)
        m_announcer->customerAccountsChanged(customers);
    return result;
}

// Leaves changed_by empty, unlike a technician note, which stores a name there. The caller passes
// the timestamp used on the card, so the two rows can be matched.
void ServiceJobCardWorkflowStore::recordStatusChange(Transaction &txn, qint64 jobCardId, const QString &jobCardNumber,
                                                     const QString &oldStatus, const QString &newStatus,
                                                     const QString &changedAt, const QString &notes)
{
    txn.insert(QStringLiteral("service_job_card_status_history"),
               {{QStringLiteral("job_card_id"), jobCardId},
                {QStringLiteral("job_card_number"), jobCardNumber},
                {QStringLiteral("old_status"), oldStatus},
                {QStringLiteral("new_status"), newStatus},
                {QStringLiteral("changed_at"), changedAt},
                {QStringLiteral("changed_by"), QString()},
                {QStringLiteral("notes"), notes}},
               ConflictAlgorithm::Abort);
}

} // namespace erp
