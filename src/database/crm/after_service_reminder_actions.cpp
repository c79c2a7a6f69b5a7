// The reminder actions of the after-service store: correction, satisfaction,
// conversion to a CRM lead and the free communication log.
#include "database/crm/after_service_store.h"

#include "database/accounts/money_ledger.h"

#include "database/crm/crm_lead_store.h"
#include "database/numbers/document_numbers.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/month_shift.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>

namespace erp {

namespace {

// A correction goes from no status to PENDING and then to DONE. While it is PENDING, the reminder
// can be neither completed as satisfied nor converted to CRM.
const QString kPending = QStringLiteral("PENDING");

// Trimmed and upper-cased, so a stored "pending" still equals kPending. A reminder that never
// needed a correction gives an empty text.
QString correctionStatus(const Row &reminder)
{
    return RowValue::trimmedText(reminder, QStringLiteral("correction_status")).toUpper();
}

// Changes only the columns in `values`; an action that leaves out status therefore leaves the
// reminder open.
void writeReminder(Transaction &txn, qint64 reminderId, const QVariantMap &values)
{
    txn.update(QStringLiteral("after_service_reminders"), values, QStringLiteral("id = ?"), {reminderId});
}

void touchLead(Transaction &txn, qint64 leadId, const QString &stamp, QVariantMap values = {})
{
    // The stamp is put in last and replaces any updated_at the caller passed. With no other values
    // the call only marks the lead as changed.
    values.insert(QStringLiteral("updated_at"), stamp);
    txn.update(QStringLiteral("after_service_leads"), values, QStringLiteral("id = ?"), {leadId});
}

// The callers fill this by position, as type, staff, response, notes, next action and rating.
// These are nearly all texts, so changing the order of the fields would still compile and store
// them in the wrong columns.
struct Communication {
    QString type;
    QString staff;
    QString response;
    QString notes;
    QString nextAction;
    // Stays 0 for entries that carry no rating; only the satisfaction entry sets it.
    qint64 rating = 0;
};

// The reminder id is a QVariant so that an entry about the lead in general can store null. One
// stamp serves as both the communication date and the creation date.
void logCommunication(Transaction &txn, qint64 leadId, const QVariant &reminderId, const QString &stamp,
                      const Communication &c)
{
    txn.insert(QStringLiteral("after_service_communications"),
               {{QStringLiteral("after_service_lead_id"), leadId},
                {QStringLiteral("reminder_id"), reminderId},
                {QStringLiteral("communication_date"), stamp},
                {QStringLiteral("communication_type"), c.type},
                {QStringLiteral("staff_name"), c.staff},
                {QStringLiteral("customer_response"), c.response},
                {QStringLiteral("notes"), c.notes},
                {QStringLiteral("satisfaction_rating"), c.rating},
                {QStringLiteral("next_action"), c.nextAction},
                {QStringLiteral("created_at"), stamp}},
               ConflictAlgorithm::Abort);
}

QString orText(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

} // namespace

// Time comes from the store's clock, which requireActionableReminder also uses for today, so
// stamps and due-date locks follow the same source.
QString AfterServiceStore::stamp() const
{
    return Timestamp::of(m_clock());
}

// Sets the lead to ACTIVE while a reminder is open and to COMPLETED otherwise. It replaces
// whatever status the lead had, so its callers first pass requireActionableReminder, which refuses
// a cancelled lead. Call it after the reminder has been written.
void AfterServiceStore::refreshLeadStatus(Transaction &txn, qint64 leadId, const QString &stamp)
{
    // Whatever is not 'Completed' counts as open, and a null status is read as 'Pending'. With
    // three reminders of which two are completed, the count is 1 and the lead stays ACTIVE.
    const qint64 open = Lenient::toInt(txn.scalar(QStringLiteral("SELECT COUNT(*) FROM after_service_reminders "
                                                                 "WHERE after_service_lead_id = ? "
                                                                 "AND COALESCE(status, 'Pending') <> 'Completed'"),
                                                  {leadId}));
    touchLead(txn, leadId, stamp,
              {{QStringLiteral("status"), open > 0 ? QStringLiteral("ACTIVE") : QStringLiteral("COMPLETED")}});
}

// The common gate for the actions that change a reminder. It returns the row only if the reminder
// belongs to the lead, is pending, is due, has no open one before it, and the lead is not
// cancelled; otherwise it throws StateError. It reads through the caller's transaction, so the
// check and the writes after it belong together.
Row AfterServiceStore::requireActionableReminder(Transaction &txn, qint64 leadId, qint64 reminderId) const
{
    // Both ids are in the condition, so a reminder of another lead is reported as not found.
    const std::optional<Row> reminder = RowValue::first(
        txn.rawQuery(QStringLiteral("SELECT * FROM after_service_reminders WHERE id = ? AND after_service_lead_id = ?"),
                     {reminderId, leadId}));
    if (!reminder)
        throw StateError(QStringLiteral("After Service Call follow-up not found."));
    // A reminder without a status counts as pending, in line with the COALESCE in the counting
    // queries.
    const QString status = RowValue::text(*reminder, QStringLiteral("status"), QStringLiteral("Pending"));
    if (status == QLatin1String("Completed"))
        throw StateError(QStringLiteral("This After Service Call follow-up is already completed."));
    // A reminder cancelled with its lead stays closed: acting on it would
    // revive a lead whose service invoice was cancelled.
    if (status != QLatin1String("Pending"))
        throw StateError(QStringLiteral("This After Service Call follow-up was cancelled."));
    const QString leadStatus =
        Lenient::toText(txn.scalar(QStringLiteral("SELECT status FROM after_service_leads WHERE id = ?"), {leadId}));
    if (leadStatus.trimmed().toUpper() == QLatin1String("CANCELLED"))
        throw StateError(QStringLiteral("This After Service Call lead was cancelled."));
    const QString due = RowValue::trimmedText(*reminder, QStringLiteral("due_date"));
    // Both sides are "yyyy-MM-dd" texts, which sort in date order. A reminder due today is open,
    // one due tomorrow is locked, and one without a due date is never locked.
    if (!due.isEmpty() && due > MonthShift::dateOnly(m_clock().date()))
        throw StateError(QStringLiteral("This follow-up is locked until ") + due + QLatin1Char('.'));
    // Follow-ups are worked through in sequence. Acting on number 3 while number 2 is still
    // pending gives a count of 1 and is refused. The comparison is strict, so reminders with the
    // same number do not block each other.
    const qint64 earlierOpen = Lenient::toInt(
        txn.scalar(QStringLiteral("SELECT COUNT(*) FROM after_service_reminders WHERE after_service_lead_id = ? "
                                  "AND COALESCE(sequence_no, 0) < ? AND COALESCE(status, 'Pending') <> 'Completed'"),
                   {leadId, RowValue::integer(*reminder, QStringLiteral("sequence_no"))}));
    if (earlierOpen > 0)
        throw StateError(QStringLiteral("Complete the earlier After Service Call follow-up first."));
    return *reminder;
}

// Puts the reminder into the pending correction state. That is possible once per reminder, since
// PENDING and DONE are both refused and no action here clears the status again.
void AfterServiceStore::saveAfterServiceReminderCorrection(const QString &details, qint64 leadId, qint64 reminderId)
{
    const QString note = details.trimmed();
    if (note.isEmpty())
        throw ArgumentError(QStringLiteral("Correction details are required."));
    // Taken before the transaction and used for every write in it, so the log entry and the lead's
    // updated_at carry the same time.
    const QString now = stamp();
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const Row reminder = requireActionableReminder(txn, leadId, reminderId);
        const QString correction = correctionStatus(reminder);
        if (correction == kPending)
            throw StateError(QStringLiteral("Correction is already pending."));
        if (correction == QLatin1String("DONE"))
            throw StateError(QStringLiteral("Correction is already marked done. Choose Satisfied or Add CRM."));
        // The reminder's own status is left out, so it stays pending and its due date still counts
        // for the lists. The done time is emptied, since the correction is only now beginning.
        writeReminder(txn, reminderId,
                      {{QStringLiteral("result_type"), QStringLiteral("CORRECTION_PENDING")},
                       {QStringLiteral("correction_status"), kPending},
                       {QStringLiteral("completion_note"), QStringLiteral("Correction pending")},
                       {QStringLiteral("correction_note"), note},
                       {QStringLiteral("correction_done_at"), QString()}});
        logCommunication(txn, leadId, reminderId, now,
                         {QStringLiteral("Correction Required"),
                          {},
                          QStringLiteral("Minor correction required"),
                          note,
                          QStringLiteral("Correction pending")});
        touchLead(txn, leadId, now);
    }));
}

// The second step of a correction, allowed only from PENDING. It does not complete the reminder:
// the user still has to choose between satisfied and CRM, and both accept DONE.
void AfterServiceStore::markAfterServiceReminderCorrectionDone(qint64 leadId, qint64 reminderId)
{
    const QString now = stamp();
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const Row reminder = requireActionableReminder(txn, leadId, reminderId);
        const QString note = RowValue::trimmedText(reminder, QStringLiteral("correction_note"));
        // The note is required as well as the status, because it is what the log entry below
        // records as corrected.
        if (correctionStatus(reminder) != kPending || note.isEmpty())
            throw StateError(QStringLiteral("No pending correction is available to complete."));
        writeReminder(
            txn, reminderId,
            {{QStringLiteral("result_type"), QStringLiteral("CORRECTED")},
             {QStringLiteral("correction_status"), QStringLiteral("DONE")},
             {QStringLiteral("completion_note"), QStringLiteral("Correction done - choose Satisfied or Add CRM")},
             {QStringLiteral("correction_done_at"), now}});
        // The stored correction note is copied into the log, so the entry tells what was put right
        // without looking up the reminder.
        logCommunication(txn, leadId, reminderId, now,
                         {QStringLiteral("Correction Done"),
                          {},
                          QStringLiteral("Correction completed"),
                          RowValue::text(reminder, QStringLiteral("correction_note")),
                          QStringLiteral("Choose Satisfied or Add CRM")});
        touchLead(txn, leadId, now);
    }));
}

// Closes the reminder with a rating. This works straight away when no correction was asked for, or
// after one has been marked done.
void AfterServiceStore::completeAfterServiceReminderSatisfied(qint64 leadId, qint64 reminderId, qint64 rating)
{
    // A rating outside the range is moved to the nearest end and not refused: 0 is stored as 1,
    // and 9 as 5.
    const qint64 stars = std::clamp<qint64>(rating, 1, 5);
    const QString now = stamp();
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const Row reminder = requireActionableReminder(txn, leadId, reminderId);
        if (correctionStatus(reminder) == kPending)
            throw StateError(QStringLiteral("Correction is still pending. Mark CORRECTION DONE first."));
        const QString score = QString::number(stars) + QStringLiteral(" / 5");
        writeReminder(txn, reminderId,
                      {{QStringLiteral("status"), QStringLiteral("Completed")},
                       {QStringLiteral("result_type"), QStringLiteral("SATISFIED")},
                       {QStringLiteral("completion_note"), QStringLiteral("Satisfied - ") + score},
                       {QStringLiteral("completed_at"), now},
                       {QStringLiteral("satisfaction_rating"), stars}});
        logCommunication(txn, leadId, reminderId, now,
                         {QStringLiteral("Satisfaction"),
                          {},
                          QStringLiteral("Satisfied"),
                          QStringLiteral("Customer satisfaction: ") + score,
                          {},
                          stars});
        // The lead takes the rating of the follow-up completed last; earlier ratings remain on
        // their reminders and in the log.
        touchLead(txn, leadId, now, {{QStringLiteral("satisfaction_rating"), stars}});
        // Must follow writeReminder. Counted earlier, this reminder would still be open, and a
        // lead finishing its last follow-up would stay ACTIVE.
        refreshLeadStatus(txn, leadId, now);
    }));
}

namespace {

// The CRM lead the reminder was converted to before, if it still exists.
std::optional<QVariantMap> linkedCrmLead(Transaction &txn, const Row &reminder)
{
    // An id of 0 or less means that the reminder has no link.
    const qint64 linkedId = RowValue::integer(reminder, QStringLiteral("crm_lead_id"));
    if (linkedId <= 0)
        return std::nullopt;
    const std::optional<Row> linked =
        RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE id = ?"), {linkedId}));
    // A CRM lead that has since been deleted counts as no link, so the conversion goes on and
    // makes a new one.
    if (!linked)
        return std::nullopt;
    QVariantMap result = *linked;
    // Marks the result as an existing lead; the conversion sets the same key to true for a new
    // one, so the caller can tell the two apart.
    result.insert(QStringLiteral("created_now"), false);
    return result;
}

// The new CRM lead's values: the after-service lead's customer, else the
// customer record's, and where it came from (`origin`).
QVariantMap crmLeadValues(Transaction &txn, const Row &lead, const QString &label, const QString &origin,
                          const QString &now)
{
    const qint64 customerId = RowValue::integer(lead, QStringLiteral("customer_id"));
    Row customer;
    if (customerId > 0) {
        // A customer id whose record is gone gives an empty row, so the fallbacks below apply and
        // the conversion does not fail.
        customer = RowValue::first(txn.rawQuery(QStringLiteral("SELECT name, mobile, whatsapp, address "
                                                               "FROM customers WHERE id = ?"),
                                                {customerId}))
                       .value_or(Row());
    }
    const QString mobile = RowValue::trimmedText(lead, QStringLiteral("mobile_number"));
    const QString product = RowValue::trimmedText(lead, QStringLiteral("product_or_project"));
    // Name and mobile come from the after-service lead first and the customer record second, and a
    // name missing from both becomes "Customer". WhatsApp goes the other way: the customer's own
    // number first, then the lead's mobile. The address has only the customer record as its
    // source. A lead without a customer gets a null customer_id, not 0.
    return {
        {QStringLiteral("name"), orText(RowValue::trimmedText(lead, QStringLiteral("customer_name")),
                                        RowValue::text(customer, QStringLiteral("name"), QStringLiteral("Customer")))},
        {QStringLiteral("mobile"), orText(mobile, RowValue::text(customer, QStringLiteral("mobile")))},
        {QStringLiteral("whatsapp"),
         RowValue::text(customer, QStringLiteral("whatsapp"), RowValue::text(lead, QStringLiteral("mobile_number")))},
        {QStringLiteral("address"), RowValue::text(customer, QStringLiteral("address"))},
        {QStringLiteral("requirement"), QStringLiteral("After Service Call - ") + label +
                                            (product.isEmpty() ? QString() : QStringLiteral(" - ") + product)},
        {QStringLiteral("department"),
         orText(RowValue::trimmedText(lead, QStringLiteral("service_category")), QStringLiteral("CCTV"))},
        {QStringLiteral("lead_source"), QStringLiteral("After Service Call")},
        {QStringLiteral("lead_source_detail"), origin},
        {QStringLiteral("expected_value"), 0.0},
        {QStringLiteral("assigned_to"), QString()},
        {QStringLiteral("priority"), QStringLiteral("Normal")},
        {QStringLiteral("temperature"), QStringLiteral("WARM")},
        {QStringLiteral("next_follow_up"), QString()},
        {QStringLiteral("next_action"), label},
        {QStringLiteral("status"), QStringLiteral("New")},
        {QStringLiteral("lost_reason"), QString()},
        {QStringLiteral("notes"), QStringLiteral("Converted from ") + origin + QStringLiteral(". Original Job Card: ") +
                                      RowValue::trimmedText(lead, QStringLiteral("job_card_number")) +
                                      QStringLiteral(". Original Service Invoice: ") +
                                      RowValue::trimmedText(lead, QStringLiteral("invoice_number")) + QLatin1Char('.')},
        {QStringLiteral("customer_id"), customerId >= 1 ? QVariant(customerId) : QVariant()},
        {QStringLiteral("quotation_id"), QVariant()},
        {QStringLiteral("created_at"), now},
        {QStringLiteral("updated_at"), now}};
}

// The reminder completed by the conversion, the lead marked converted, and
// the conversion noted.
void recordConversion(Transaction &txn, qint64 leadId, qint64 reminderId, const Row &lead, const QString &reference,
                      const QString &origin, const CrmLeadStore::Inserted &created, const QString &now)
{
    // Completes the reminder and stores the new lead's id in crm_lead_id, the column linkedCrmLead
    // looks at.
    writeReminder(txn, reminderId,
                  {{QStringLiteral("status"), QStringLiteral("Completed")},
                   {QStringLiteral("result_type"), QStringLiteral("CRM")},
                   {QStringLiteral("completion_note"), QStringLiteral("Converted to CRM ") + created.leadNumber},
                   {QStringLiteral("completed_at"), now},
                   {QStringLiteral("crm_lead_id"), created.id}});
    // The lead keeps the first CRM lead it was converted to. If one follow-up led to CRM lead 7
    // and a later one leads to 9, the lead still says 7 while the later reminder says 9.
    const qint64 converted = RowValue::integer(lead, QStringLiteral("converted_crm_lead_id"));
    touchLead(txn, leadId, now,
              {{QStringLiteral("after_service_number"), reference},
               {QStringLiteral("converted_crm_lead_id"), converted > 0 ? converted : created.id}});
    // One row is added for each conversion, so leads after the first can be traced here as well as
    // on their reminders.
    txn.insert(
        QStringLiteral("after_service_conversions"),
        {{QStringLiteral("after_service_lead_id"), leadId},
         {QStringLiteral("conversion_type"), QStringLiteral("CRM Lead")},
         {QStringLiteral("reference_number"), created.leadNumber},
         {QStringLiteral("converted_at"), now},
         {QStringLiteral("notes"), QStringLiteral("Converted from ") + origin + QStringLiteral(" to normal CRM.")}},
        ConflictAlgorithm::Abort);
}

} // namespace

// Makes a CRM lead out of a follow-up, or returns the one it is already linked to. In both cases
// the map has id, lead_number and created_now; for a linked lead it also holds the other columns
// of the row.
QVariantMap AfterServiceStore::convertAfterServiceReminderToCrm(qint64 leadId, qint64 reminderId)
{
    const QString now = stamp();
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> QVariantMap {
        // Read in full, since the new lead's customer, product and source numbers come from it. A
        // missing lead is reported here, before the reminder is looked at.
        const std::optional<Row> lead =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM after_service_leads WHERE id = ?"), {leadId}));
        if (!lead)
            throw StateError(QStringLiteral("After Service Call lead not found."));
        const Row reminder = requireActionableReminder(txn, leadId, reminderId);
        if (correctionStatus(reminder) == kPending)
            throw StateError(QStringLiteral("Complete the pending correction before adding CRM."));
        // Returning here writes nothing: no second CRM lead, no conversion row and no change to
        // the reminder.
        if (std::optional<QVariantMap> linked = linkedCrmLead(txn, reminder))
            return *linked;

        QString reference = RowValue::trimmedText(*lead, QStringLiteral("after_service_number"));
        // An empty number, or one beginning with "ASL-", is replaced by the number derived from
        // the lead's id. recordConversion then stores it on the lead, so the lead and the texts
        // written to the CRM show the same reference.
        if (reference.isEmpty() || reference.startsWith(QLatin1String("ASL-")))
            reference = DocumentNumbers::ofRow(DocumentSeries::afterService, leadId);
        const QString label =
            orText(RowValue::trimmedText(reminder, QStringLiteral("label")), QStringLiteral("Follow-up"));
        // Names the after-service number and the follow-up together. The same text goes into the
        // source detail, the notes and the conversion row, so each can be traced back to this
        // reminder.
        const QString origin = reference + QStringLiteral(" • ") + label;
        // Inserted through the same transaction, so the CRM lead and the completed reminder are
        // saved together. The second map describes the first status change, from nothing to "New".
        const CrmLeadStore::Inserted created = CrmLeadStore::insertCrmLead(
            txn, crmLeadValues(txn, *lead, label, origin, now),
            QVariantMap{{QStringLiteral("old_status"), QString()},
                        {QStringLiteral("new_status"), QStringLiteral("New")},
                        {QStringLiteral("changed_at"), now},
                        {QStringLiteral("changed_by"), QString()},
                        {QStringLiteral("notes"), QStringLiteral("Created from ") + origin}});
        // Needs the id and number of the lead just inserted, and must come before
        // refreshLeadStatus, which counts this reminder as closed only once it has been written.
        recordConversion(txn, leadId, reminderId, *lead, reference, origin, created, now);
        refreshLeadStatus(txn, leadId, now);
        return {{QStringLiteral("id"), created.id},
                {QStringLiteral("lead_number"), created.leadNumber},
                {QStringLiteral("created_now"), true}};
    }));
}

// Adds an entry to the log without the checks of requireActionableReminder, so a call can be noted
// while a follow-up is locked, already completed or cancelled. The reminder itself is not changed.
void AfterServiceStore::saveAfterServiceCommunication(qint64 leadId, qint64 reminderId,
                                                      const QString &communicationType, const QString &staffName,
                                                      const QString &customerResponse, const QString &notes,
                                                      const QString &nextAction)
{
    const QString now = stamp();
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // A reminder id of 0 or less is stored as null, for a talk about the lead as a whole. A
        // blank type becomes "Call"; the other texts may be empty.
        logCommunication(txn, leadId, reminderId > 0 ? QVariant(reminderId) : QVariant(), now,
                         {orText(communicationType.trimmed(), QStringLiteral("Call")), staffName.trimmed(),
                          customerResponse.trimmed(), notes.trimmed(), nextAction.trimmed()});
        touchLead(txn, leadId, now);
        const QString status = Lenient::toText(
            txn.scalar(QStringLiteral("SELECT status FROM after_service_leads WHERE id = ?"), {leadId}));
        // A cancelled lead keeps its status: the log never revives or closes it.
        if (status.trimmed().toUpper() == QLatin1String("CANCELLED"))
            return;
        // Only the status 'Pending' counts here, so a cancelled reminder does not hold the lead
        // open. refreshLeadStatus counts everything that is not 'Completed', so the two tests
        // cannot simply be swapped.
        const bool pending = Lenient::toInt(txn.scalar(QStringLiteral("SELECT COUNT(*) FROM after_service_reminders "
                                                                      "WHERE after_service_lead_id = ? "
                                                                      "AND status = 'Pending'"),
                                                       {leadId})) > 0;
        // The log can only move a lead to COMPLETED. When a reminder is pending, the status is
        // left as it was and not set to ACTIVE.
        if (!pending)
            touchLead(txn, leadId, now, {{QStringLiteral("status"), QStringLiteral("COMPLETED")}});
    }));
}

} // namespace erp
