/*
 * Keeps the follow-up lead of a delivered job card and its dated reminders in step with the card,
 * and reads them back. The two writing functions work inside a transaction handed in by the
 * caller, so the lead changes together with whatever else that transaction holds. The list is read
 * in two steps: leadPageIds picks and orders the ids of one page, then leadRows fetches those rows
 * and restores the order. Reminder status is matched by its exact text 'Pending', while a lead's
 * status is upper-cased before it is compared.
 */
#include "database/crm/after_service_store.h"

#include "database/numbers/document_numbers.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/month_shift.h"
#include "utils/row_value.h"

namespace erp {

namespace {

// The next due date of every lead with a pending reminder: the earliest
// pending due date is the due date of the first pending reminder.
const QString kPendingByLead =
    QStringLiteral("WITH n AS (SELECT after_service_lead_id AS lid, MIN(due_date) AS due FROM after_service_reminders "
                   "WHERE status = 'Pending' GROUP BY after_service_lead_id)");
// A correlated subquery: the query around it must name after_service_leads `l`. LIMIT 1 yields at
// most one reminder per lead, with sequence_no deciding between equal due dates, so joining on it
// cannot multiply the lead rows.
const QString kNextPending =
    QStringLiteral("(SELECT x.id FROM after_service_reminders x WHERE x.status = 'Pending' "
                   "AND x.after_service_lead_id = l.id ORDER BY x.due_date ASC, x.sequence_no ASC LIMIT 1)");

} // namespace

AfterServiceStore::AfterServiceStore(Database &database, Clock clock) : m_database(database), m_clock(std::move(clock))
{
    // Calling an empty std::function throws, so the fallback is set once here and later calls need
    // no check.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

// The position in the returned list is the position of the step in the ladder, so the order must
// stay that of the labels in ensureLeadForDeliveredJob. A delivery on 10 January 2024 gives 13
// January, 10 April and 10 July 2024, then 10 January 2025.
QList<QDate> AfterServiceStore::ladderDates(const QDate &delivery)
{
    // Calendar days, so that a change of daylight-saving time never moves
    // the third-day call.
    return {delivery.addDays(3), MonthShift::shift(delivery, 3), MonthShift::shift(delivery, 6),
            MonthShift::shift(delivery, 12)};
}

void AfterServiceStore::ensureLeadForDeliveredJob(Transaction &txn, qint64 jobCardId, const QDateTime &delivery,
                                                  const QString &stamp)
{
    // One lead is looked up per job card; a cancelled one found here is used again instead of a
    // second one being inserted.
    const std::optional<Row> lead = RowValue::first(txn.rawQuery(
        QStringLiteral("SELECT id, status FROM after_service_leads WHERE job_card_id = ? LIMIT 1"), {jobCardId}));
    // 0 stands for "no lead yet" and later also decides between the update and the insert.
    const qint64 existingId = lead ? RowValue::integer(*lead, QStringLiteral("id")) : 0;
    // Any status but CANCELLED ends the call, COMPLETED included. Delivering the same card twice
    // therefore neither adds a second ladder nor wipes reminders that were already worked.
    if (existingId > 0 &&
        RowValue::trimmedText(*lead, QStringLiteral("status")).toUpper() != QLatin1String("CANCELLED"))
        return;

    const std::optional<Row> card = RowValue::first(
        txn.rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id = ? LIMIT 1"), {jobCardId}));
    // Thrown before this function has written anything; the exception passes to the owner of the
    // transaction.
    if (!card)
        throw StateError(QStringLiteral("Delivered Job Card not found for After Service CRM."));
    QString invoiceNumber = RowValue::trimmedText(*card, QStringLiteral("invoice_number"));
    // The card's own invoice number wins. Without one, the bill with the highest id that is not
    // cancelled supplies it; a bill with a NULL status counts as active.
    if (invoiceNumber.isEmpty()) {
        invoiceNumber = Lenient::toText(txn.scalar(
            QStringLiteral("SELECT bill_number FROM bills WHERE service_job_card_id = ? "
                           "AND UPPER(COALESCE(bill_status, 'ACTIVE')) != 'CANCELLED' ORDER BY id DESC LIMIT 1"),
            {jobCardId}));
    }
    // The time of day is dropped here, so a delivery at 09:00 and one at 18:00 on the same day get
    // the same ladder.
    const QDate deliveryDate = delivery.date();
    // Shared by the update and the insert. It holds copies of the card's fields, so a reactivated
    // lead takes over what the card says now, and its ACTIVE status is what revives a cancelled
    // lead.
    QVariantMap values{
        {QStringLiteral("job_card_id"), jobCardId},
        {QStringLiteral("job_card_number"), RowValue::text(*card, QStringLiteral("job_card_number"))},
        {QStringLiteral("customer_name"), RowValue::text(*card, QStringLiteral("customer_name"))},
        {QStringLiteral("mobile_number"), RowValue::text(*card, QStringLiteral("mobile_number"))},
        {QStringLiteral("service_category"), RowValue::text(*card, QStringLiteral("service_category"))},
        {QStringLiteral("product_or_project"), RowValue::text(*card, QStringLiteral("product_or_project"))},
        {QStringLiteral("customer_id"), card->value(QStringLiteral("customer_id"))},
        {QStringLiteral("invoice_number"), invoiceNumber},
        {QStringLiteral("delivery_date"), MonthShift::dateOnly(deliveryDate)},
        {QStringLiteral("status"), QStringLiteral("ACTIVE")},
        {QStringLiteral("updated_at"), stamp}};
    qint64 leadId = existingId;
    if (leadId > 0) {
        txn.update(QStringLiteral("after_service_leads"), values, QStringLiteral("id = ?"), {leadId});
        // All old reminders go, completed ones too, because the loop below writes a whole new
        // ladder. Left in place, they would stand beside it with the same sequence numbers 1 to 4.
        txn.remove(QStringLiteral("after_service_reminders"), QStringLiteral("after_service_lead_id = ?"), {leadId});
    } else {
        // Set for a new lead only; a reactivated one keeps the creation stamp it has.
        values.insert(QStringLiteral("created_at"), stamp);
        leadId = txn.insert(QStringLiteral("after_service_leads"), values, ConflictAlgorithm::Abort);
    }
    // The document number is derived from the row id, which a new lead has only after its insert,
    // so it takes a second statement. A reactivated lead keeps its id and has its number derived
    // from that same id again.
    txn.update(QStringLiteral("after_service_leads"),
               {{QStringLiteral("after_service_number"), DocumentNumbers::ofRow(DocumentSeries::afterService, leadId)},
                {QStringLiteral("updated_at"), stamp}},
               QStringLiteral("id = ?"), {leadId});

    const QList<QDate> dates = ladderDates(deliveryDate);
    const struct {
        const char *label;
        const char *type;
    } ladder[] = {{"3rd Day - Call", "Call"},
                  {"3rd Month - WhatsApp", "WhatsApp"},
                  {"6th Month - WhatsApp", "WhatsApp"},
                  {"1 Year - Call", "Call"}};
    // Dates and labels are paired by index. For a delivery on 10 January 2024, i = 0 writes
    // sequence 1, "3rd Day - Call", due 13 January 2024, and i = 3 writes sequence 4, "1 Year -
    // Call", due 10 January 2025. Changing the ladder's length means changing ladderDates, the
    // table and this bound together.
    for (int i = 0; i < 4; ++i) {
        txn.insert(QStringLiteral("after_service_reminders"),
                   {{QStringLiteral("after_service_lead_id"), leadId},
                    {QStringLiteral("sequence_no"), i + 1},
                    {QStringLiteral("label"), QString::fromLatin1(ladder[i].label)},
                    {QStringLiteral("reminder_type"), QString::fromLatin1(ladder[i].type)},
                    {QStringLiteral("due_date"), MonthShift::dateOnly(dates.at(i))},
                    {QStringLiteral("status"), QStringLiteral("Pending")},
                    {QStringLiteral("created_at"), stamp}},
                   ConflictAlgorithm::Abort);
    }
}

// The counterpart of ensureLeadForDeliveredJob. The lead row is kept and marked CANCELLED, which
// is the state that lets a later delivery of the same card reactivate it.
void AfterServiceStore::cancelLeadForJobCard(Transaction &txn, qint64 jobCardId, const QString &now)
{
    const qint64 leadId = Lenient::toInt(
        txn.scalar(QStringLiteral("SELECT id FROM after_service_leads WHERE job_card_id = ? LIMIT 1"), {jobCardId}));
    // A card without a lead is no error; there is simply nothing to cancel.
    if (leadId < 1)
        return;
    txn.update(QStringLiteral("after_service_leads"),
               {{QStringLiteral("status"), QStringLiteral("CANCELLED")}, {QStringLiteral("updated_at"), now}},
               QStringLiteral("id = ?"), {leadId});
    // Limited to Pending rows, so reminders already worked keep their own status, completion time
    // and note.
    txn.update(QStringLiteral("after_service_reminders"),
               {{QStringLiteral("status"), QStringLiteral("Cancelled")},
                {QStringLiteral("completed_at"), now},
                {QStringLiteral("completion_note"), QStringLiteral("Service invoice cancelled; Job Card reopened.")}},
               QStringLiteral("after_service_lead_id = ? AND status = 'Pending'"), {leadId});
}

// Each lead is judged by its earliest pending due date alone. With today 10 April and three live
// leads due on 8 April, 10 April and 1 May, overdue, today and upcoming are 1 each and open is 3.
// If four leads are not cancelled, completed is 4 - 3 = 1. SUM over no rows gives NULL, hence the
// COALESCE to 0. Today is bound through MonthShift::dateOnly, as stored due dates are, because the
// two are compared directly.
AfterServiceStore::Summary AfterServiceStore::getAfterServiceSummary(const QDate &today)
{
    // Only leads with a pending reminder are read one by one; the rest are
    // counted as completed from the lead count.
    const std::optional<Row> row = RowValue::first(m_database.rawQuery(
        kPendingByLead +
            QStringLiteral(", live AS (SELECT n.due AS due FROM n JOIN after_service_leads l ON l.id = n.lid "
                           "WHERE UPPER(COALESCE(l.status, 'ACTIVE')) NOT IN ('CANCELLED', 'COMPLETED')), "
                           "c AS (SELECT COALESCE(SUM(due = ?1), 0) AS today, COALESCE(SUM(due < ?1), 0) AS overdue, "
                           "COALESCE(SUM(due > ?1), 0) AS upcoming, COUNT(*) AS open FROM live) "
                           "SELECT today, overdue, upcoming, (SELECT COUNT(*) FROM after_service_leads "
                           "WHERE UPPER(COALESCE(status, 'ACTIVE')) != 'CANCELLED') - open AS completed FROM c"),
        {MonthShift::dateOnly(today)}));
    Summary summary;
    // Without a row the summary keeps its zeros.
    if (row) {
        summary.today = RowValue::integer(*row, QStringLiteral("today"));
        summary.overdue = RowValue::integer(*row, QStringLiteral("overdue"));
        summary.upcoming = RowValue::integer(*row, QStringLiteral("upcoming"));
        summary.completed = RowValue::integer(*row, QStringLiteral("completed"));
    }
    return summary;
}

// The list's order is the next due date (the lead's earliest pending one),
// leads without one as if due on 9999-12-31, then the newest lead. It is
// read in three runs so a page never sorts every lead: leads due before that
// day walk the pending reminders in due order (each lead at its earliest),
// then the leads that sort on that day newest first, then the few after it.
QList<qint64> AfterServiceStore::leadPageIds(const SqlReader &reader, qint64 limit, qint64 offset)
{
    // An unfinished fragment: each use below appends the comparison and the closing bracket. It
    // refers to the lead as `l`, so it fits only queries that use this alias.
    const QString pending = QStringLiteral("SELECT 1 FROM after_service_reminders x WHERE x.status = 'Pending' AND "
                                           "x.after_service_lead_id = l.id AND x.due_date ");
    const QString before = QStringLiteral("EXISTS (") + pending + QStringLiteral("< '9999-12-31')");
    const QString exactly = QStringLiteral("EXISTS (") + pending + QStringLiteral("= '9999-12-31')");
    const QString after = QStringLiteral("EXISTS (") + pending + QStringLiteral("> '9999-12-31')");
    // Together with `before` and `lateDue` this places every lead in exactly one run. A lead with
    // no pending reminder fails all three EXISTS tests and lands here, as does one whose earliest
    // pending date is exactly 9999-12-31. One with only later dates has `after` true and `exactly`
    // false, and goes to lateDue.
    const QString noDue = QStringLiteral("NOT %1 AND (%2 OR NOT %3)").arg(before, exactly, after);
    const QString lateDue = QStringLiteral("NOT %1 AND NOT %2 AND %3").arg(before, exactly, after);
    struct Run {
        QString ids;
        QString count;
    };
    // Each run pairs its id query with a count of the same leads; if the two disagreed, pages
    // beyond that run would skip or repeat leads. In the first run NOT EXISTS keeps one reminder
    // per lead, the lower id winning on equal dates, and the EXISTS on leads drops reminders
    // without a lead, which the count would not include. The last run needs no count, as nothing
    // follows it.
    const Run runs[] = {
        {QStringLiteral("SELECT r.after_service_lead_id AS id FROM after_service_reminders r "
                        "WHERE r.status = 'Pending' AND r.due_date < '9999-12-31' "
                        "AND EXISTS (SELECT 1 FROM after_service_leads l WHERE l.id = r.after_service_lead_id) "
                        "AND NOT EXISTS (SELECT 1 FROM after_service_reminders x WHERE x.status = 'Pending' "
                        "AND x.after_service_lead_id = r.after_service_lead_id AND (x.due_date < r.due_date "
                        "OR (x.due_date = r.due_date AND x.id < r.id))) "
                        "ORDER BY r.due_date ASC, r.after_service_lead_id DESC"),
         QStringLiteral("SELECT COUNT(*) FROM after_service_leads l WHERE ") + before},
        {QStringLiteral("SELECT l.id AS id FROM after_service_leads l WHERE %1 ORDER BY l.id DESC").arg(noDue),
         QStringLiteral("SELECT COUNT(*) FROM after_service_leads l WHERE ") + noDue},
        {QStringLiteral("SELECT l.id AS id FROM after_service_leads l WHERE %1 ORDER BY (SELECT MIN(x.due_date) "
                        "FROM after_service_reminders x WHERE x.status = 'Pending' AND x.after_service_lead_id = "
                        "l.id) ASC, l.id DESC")
             .arg(lateDue),
         QString()},
    };
    QList<qint64> ids;
    qint64 skip = std::max<qint64>(0, offset);
    for (const Run &run : runs) {
        // A negative limit is passed on as -1, which SQLite reads as no limit, so all three runs
        // are read in full. Otherwise each run is asked only for what the page still lacks.
        const qint64 wanted = limit < 0 ? -1 : limit - ids.size();
        if (wanted == 0)
            break;
        const Rows rows = reader.rawQuery(run.ids + QStringLiteral(" LIMIT ? OFFSET ?"), {wanted, skip});
        for (const Row &row : rows)
            ids.append(RowValue::integer(row, QStringLiteral("id")));
        // Any row returned means the offset was used up inside this run, so the next one starts at
        // its top. With 30 leads in the first run, offset 25 and limit 20 take 5 there and 15 from
        // the start of the second. Offset 40 finds nothing in the first run, and 40 - 30 = 10 is
        // skipped in the second.
        if (!rows.isEmpty() || skip == 0) {
            skip = 0;
        } else if (!run.count.isEmpty()) {
            // The whole run lay before the page: only the rest is skipped.
            skip = std::max<qint64>(0, skip - reader.scalar(run.count).toLongLong());
        }
    }
    return ids;
}

Rows AfterServiceStore::leadRows(const SqlReader &reader, const QList<qint64> &ids)
{
    // Spares a query with an empty IN list, which could match nothing.
    if (ids.isEmpty())
        return {};
    // The reminder fields for the rows asked for only.
    QVariantList args;
    for (const qint64 id : ids)
        args << id;
    // The LEFT JOIN keeps leads without a pending reminder; their next_* fields are NULL. One
    // placeholder is written per id, matching the bound arguments.
    const Rows rows =
        reader.rawQuery(QStringLiteral("SELECT l.*, r.id AS next_reminder_id, r.label AS next_reminder_label, "
                                       "r.reminder_type AS next_reminder_type, r.due_date AS next_due_date, "
                                       "(SELECT COUNT(*) FROM after_service_reminders p WHERE p.status = 'Pending' "
                                       "AND p.after_service_lead_id = l.id) AS pending_count, "
                                       "(SELECT c.lead_number FROM crm_leads c WHERE c.id = l.converted_crm_lead_id) "
                                       "AS converted_crm_lead_number "
                                       "FROM after_service_leads l LEFT JOIN after_service_reminders r ON r.id = ") +
                            kNextPending +
                            QStringLiteral(" WHERE l.id IN (%1)")
                                .arg(QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                        args);
    // IN does not promise the order of `ids`, so the rows are gathered by id and then laid out
    // again.
    QHash<qint64, Row> byId;
    for (const Row &row : rows)
        byId.insert(RowValue::integer(row, QStringLiteral("id")), row);
    Rows ordered;
    ordered.reserve(ids.size());
    // An id without a stored lead is passed over, so the result can be shorter than `ids`.
    for (const qint64 id : ids) {
        if (byId.contains(id))
            ordered.append(byId.value(id));
    }
    return ordered;
}

Rows AfterServiceStore::getAfterServiceLeads(qint64 limit, qint64 offset)
{
    // Both steps share one transaction, so no other connection's write can fall between choosing
    // the ids and reading their rows. Deferred mode takes no write lock at the start, which suits
    // a pure read.
    return m_database.transaction([&](Transaction &txn) { return leadRows(txn, leadPageIds(txn, limit, offset)); },
                                  Database::TransactionMode::Deferred);
}

std::optional<Row> AfterServiceStore::getAfterServiceLead(qint64 leadId)
{
    // Goes through leadRows so that a single lead carries the same joined fields as a list row.
    return RowValue::first(leadRows(m_database, {leadId}));
}

Rows AfterServiceStore::getAfterServiceReminders(qint64 leadId)
{
    // Reminders of every status are returned in ladder order; the LEFT JOIN keeps those not linked
    // to a CRM lead.
    return m_database.rawQuery(
        QStringLiteral("SELECT r.*, c.lead_number AS crm_lead_number "
                       "FROM after_service_reminders r LEFT JOIN crm_leads c ON c.id = r.crm_lead_id "
                       "WHERE r.after_service_lead_id = ? ORDER BY r.sequence_no ASC"),
        {leadId});
}

Rows AfterServiceStore::getAfterServiceCommunications(qint64 leadId)
{
    // A log entry without a matching reminder still appears, with NULL label and sequence. The id
    // puts the later entry first when dates are equal.
    return m_database.rawQuery(
        QStringLiteral(
            "SELECT m.*, r.label AS reminder_label, r.sequence_no AS reminder_sequence_no "
            "FROM after_service_communications m LEFT JOIN after_service_reminders r ON r.id = m.reminder_id "
            "WHERE m.after_service_lead_id = ? ORDER BY m.communication_date DESC, m.id DESC"),
        {leadId});
}

Rows AfterServiceStore::getAfterServiceConversions(qint64 leadId)
{
    // Newest conversion first, with the id deciding between equal stamps.
    return m_database.rawQuery(QStringLiteral("SELECT * FROM after_service_conversions WHERE after_service_lead_id = ? "
                                              "ORDER BY converted_at DESC, id DESC"),
                               {leadId});
}

} // namespace erp
