/*
 * Saves and completes the follow-ups of a lead while keeping the lead's next_follow_up in step
 * with them. Both writes check their input first and then, in one transaction, update the lead
 * under a condition on the values the screen had read. They treat a miss differently: a new
 * follow-up is refused, whereas a completion still goes through and reports that the reminder did
 * not move. The two read methods order their rows differently, one through CrmFollowupRules and
 * the other in SQL.
 */
#include "database/crm/crm_followup_store.h"

#include "database/accounts/money_ledger.h"

#include "models/crm/crm_followup_rules.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>

namespace erp {

namespace {

// A lead with a NULL or blank status counts as open. The column is unqualified, so this text must
// stay outside a subquery on crm_lead_followups, which has a status column of its own.
const QString kOpenLead = QStringLiteral("LOWER(TRIM(COALESCE(status, ''))) NOT IN ('won', 'lost')");

} // namespace

CrmFollowupStore::CrmFollowupStore(Database &database, Clock clock) : m_database(database), m_clock(std::move(clock))
{
    // An empty std::function would throw when now() calls it, so the default is put in place here
    // once.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

qint64 CrmFollowupStore::insertCrmLeadFollowup(const QVariantMap &values, const QString &readNextFollowUp,
                                               const QString &readUpdatedAt)
{
    const QString note = Lenient::toText(values.value(QStringLiteral("note"))).trimmed();
    if (note.isEmpty())
        throw ArgumentError(QStringLiteral("Please enter a follow-up note."));
    const QString date = CrmFollowupRules::requireDate(Lenient::toText(values.value(QStringLiteral("follow_up_date"))));
    const QString next =
        CrmFollowupRules::requireDate(Lenient::toText(values.value(QStringLiteral("next_follow_up_date"))), true);
    const QVariant leadId = values.value(QStringLiteral("lead_id"));
    // The row is built key by key: other entries in values, such as a status, are ignored, and a
    // new follow-up starts as "Pending".
    QVariantMap row{{QStringLiteral("lead_id"), leadId},
                    {QStringLiteral("lead_number"), Lenient::toText(values.value(QStringLiteral("lead_number")))},
                    {QStringLiteral("follow_up_date"), date},
                    {QStringLiteral("next_follow_up_date"), next},
                    {QStringLiteral("note"), note},
                    {QStringLiteral("created_by"), Lenient::toText(values.value(QStringLiteral("created_by")))},
                    {QStringLiteral("status"), QStringLiteral("Pending")}};
    const QString stamp = Timestamp::of(now());
    // A dialog that sends no creation time gets the session clock's.
    const QString createdAt = Lenient::toText(values.value(QStringLiteral("created_at")));
    // Trimming serves the test alone; a creation time that is not blank is stored as it was sent.
    row.insert(QStringLiteral("created_at"), createdAt.trimmed().isEmpty() ? stamp : createdAt);
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // The update is check and write in one: it matches no row when the lead is gone, closed or
        // differs from what the screen read. COALESCE is needed because a comparison with NULL is
        // never true in SQL.
        const int changed =
            txn.rawUpdate(QStringLiteral("UPDATE crm_leads SET next_follow_up = ?, updated_at = ? WHERE id = ? "
                                         "AND COALESCE(next_follow_up, '') = ? AND COALESCE(updated_at, '') = ? AND ") +
                              kOpenLead,
                          {next, stamp, leadId, readNextFollowUp, readUpdatedAt});
        // Throwing here skips the insert, so no follow-up is stored whose date the lead did not
        // take.
        if (changed != 1) {
            throw StateError(QStringLiteral("The lead changed or is Won/Lost. Close this window, refresh CRM and "
                                            "try again. No follow-up was saved."));
        }
        return txn.insert(QStringLiteral("crm_lead_followups"), row, ConflictAlgorithm::Abort);
    }));
}

// A false result is still a success: the follow-up is completed, but the lead's reminder was kept
// or could not be moved. Failures are thrown.
bool CrmFollowupStore::completeCrmLeadFollowup(qint64 followupId, const QString &completionNote,
                                               const QString &readNextFollowUp, const QString &readUpdatedAt,
                                               const QString &nextReminderDate, const QString &reminderAction)
{
    const QString note = completionNote.trimmed();
    if (note.isEmpty())
        throw ArgumentError(QStringLiteral("Please enter a completion note."));
    if (reminderAction != kKeep && reminderAction != kSet && reminderAction != kClear)
        throw ArgumentError(QStringLiteral("Choose a reminder action."));
    // One reading of the clock serves the "today" test and the stamp, so a call that runs across
    // midnight cannot use two dates.
    const QDateTime moment = now();
    QString reminder;
    if (reminderAction == kSet) {
        reminder = CrmFollowupRules::requireDate(nextReminderDate);
        // The dereference relies on requireDate having accepted the text just before. With the
        // clock on 10 May, 9 May is refused and 10 May passes.
        if (*CrmFollowupRules::parseDate(reminder) < moment.date())
            throw ArgumentError(QStringLiteral("The next reminder must be today or later."));
    }
    const QString stamp = Timestamp::of(moment);

    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Read inside the transaction, so the tests and ownNext below describe the same state that
        // the updates change.
        const std::optional<Row> followup = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT * FROM crm_lead_followups WHERE id = ?"), {followupId}));
        if (!followup)
            throw StateError(QStringLiteral("Follow-up not found. Please refresh CRM."));
        if (RowValue::text(*followup, QStringLiteral("status")) == QLatin1String("Completed"))
            throw StateError(QStringLiteral("This follow-up is already completed. Please refresh CRM."));
        const qint64 leadId = RowValue::integer(*followup, QStringLiteral("lead_id"));
        // Required for "keep" as well, although that action does not write to the lead.
        if (txn.rawQuery(QStringLiteral("SELECT id FROM crm_leads WHERE id = ?"), {leadId}).isEmpty())
            throw StateError(QStringLiteral("Lead not found. Please refresh CRM."));
        const QString ownNext = RowValue::text(*followup, QStringLiteral("next_follow_up_date"));

        bool changed = false;
        if (reminderAction != kKeep) {
            // The reminder moves only if it is still the one this follow-up set and no later
            // follow-up exists. Suppose follow-up 5 set 12 May and follow-up 6 then set 20 May:
            // completing 5 leaves 20 May in place. leadId is bound twice, for the lead itself and
            // for the subquery.
            changed = txn.rawUpdate(
                          QStringLiteral("UPDATE crm_leads SET next_follow_up = ?, updated_at = ? "
                                         "WHERE id = ? AND COALESCE(next_follow_up, '') = ? "
                                         "AND COALESCE(next_follow_up, '') = ? "
                                         "AND COALESCE(updated_at, '') = ? AND ") +
                              kOpenLead +
                              QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM crm_lead_followups f "
                                             "WHERE f.lead_id = ? AND f.id > ?)"),
                          {reminder, stamp, leadId, readNextFollowUp, ownNext, readUpdatedAt, leadId, followupId}) == 1;
        }
        // The follow-up takes the new date only when the lead took it too; otherwise its own date
        // is written back. The status is tested again so that a completed row is not completed
        // twice.
        const int completed =
            txn.rawUpdate(QStringLiteral("UPDATE crm_lead_followups SET status = 'Completed', completed_at = ?, "
                                         "completion_note = ?, next_follow_up_date = ? "
                                         "WHERE id = ? AND COALESCE(status, 'Pending') <> 'Completed'"),
                          {stamp, note, changed ? reminder : ownNext, followupId});
        // The lead update above belongs to the same transaction, so this exception abandons it
        // too.
        if (completed != 1)
            throw StateError(QStringLiteral("Follow-up changed. Please refresh CRM."));
        return changed;
    }));
}

Rows CrmFollowupStore::getCrmLeadFollowups(qint64 leadId)
{
    Rows rows = m_database.rawQuery(
        QStringLiteral("SELECT * FROM crm_lead_followups WHERE lead_id = ? ORDER BY id ASC"), {leadId});
    // The query delivers the rows by id, and a stable sort keeps that order wherever the rule
    // finds two follow-ups equal.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return CrmFollowupRules::compareFollowups(a, b) < 0; });
    return rows;
}

Rows CrmFollowupStore::getCustomerCrmFollowups(qint64 customerId)
{
    // The lead's columns get aliases because f.* already brings a lead_number and a status. Leads
    // without follow-ups yield no row.
    return m_database.rawQuery(
        QStringLiteral("SELECT f.*, l.lead_number AS linked_lead_number, l.requirement AS lead_requirement, "
                       "l.status AS lead_status, l.assigned_to AS lead_assigned_to, l.next_action AS lead_next_action "
                       "FROM crm_leads l JOIN crm_lead_followups f ON f.lead_id = l.id "
                       "WHERE l.customer_id = ? ORDER BY f.created_at DESC, f.id DESC"),
        {customerId});
}

} // namespace erp
