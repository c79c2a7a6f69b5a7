/*
 * Records which documents a CRM lead was turned into and moves the lead's status along with them.
 * Writes that open their own transaction wrap its body in MoneyLedger::settledAfter, so a history
 * row and the status change belonging to it are stored together. The lead's live quotation is
 * found through its conversion history by one shared query, which serves the plain read, the
 * quotation update and the check before a new link. Where the clock is used, it is read before the
 * transaction starts, and all rows of that call carry the same stamp.
 */
#include "database/crm/crm_conversion_history_store.h"

#include "database/accounts/money_ledger.h"

#include "database/crm/crm_column_guard.h"
#include "models/crm/crm_lead_action_rules.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

namespace erp {

namespace {

// The inner join drops history rows whose quotation no longer exists, and a NULL conversion status
// counts as active. The highest id wins: if row 9 is cancelled and rows 8 and 5 are active with
// stored quotations, row 8's quotation is returned.
const QString kActiveQuotation = QStringLiteral(
    "SELECT q.* FROM crm_lead_conversion_history h JOIN quotations q ON q.quotation_number = h.reference_number "
    "WHERE h.lead_id = ? AND h.conversion_type = 'Quotation' AND TRIM(COALESCE(h.reference_number, '')) <> '' "
    "AND UPPER(COALESCE(h.conversion_status, 'ACTIVE')) <> 'CANCELLED' ORDER BY h.id DESC LIMIT 1");

// Takes any SqlReader, so it can run on the database or inside an open transaction, where it also
// sees that transaction's own changes.
std::optional<Row> activeQuotation(const SqlReader &db, qint64 leadId)
{
    return RowValue::first(db.rawQuery(kActiveQuotation, {leadId}));
}

// One ACTIVE conversion row of the lead, converted by the staff member the
// lead is assigned to.
void insertConversion(Transaction &txn, qint64 leadId, const Row &lead, const QString &type, const QString &number,
                      const QString &stamp, const QString &notes)
{
    // Of `lead` only lead_number and assigned_to are read, so a caller may select just these two.
    // An empty number is stored as it is; kActiveQuotation passes over such a row.
    txn.insert(QStringLiteral("crm_lead_conversion_history"),
               {{QStringLiteral("lead_id"), leadId},
                {QStringLiteral("lead_number"), RowValue::text(lead, QStringLiteral("lead_number"))},
                {QStringLiteral("conversion_type"), type},
                {QStringLiteral("reference_number"), number},
                {QStringLiteral("converted_at"), stamp},
                {QStringLiteral("converted_by"), RowValue::text(lead, QStringLiteral("assigned_to"))},
                {QStringLiteral("conversion_status"), QStringLiteral("ACTIVE")},
                {QStringLiteral("notes"), notes}},
               ConflictAlgorithm::Abort);
}

} // namespace

CrmConversionHistoryStore::CrmConversionHistoryStore(Database &database, Clock clock)
    : m_database(database), m_clock(std::move(clock))
{
    // An empty std::function would throw when called, so the local wall clock takes its place.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

qint64 CrmConversionHistoryStore::insertCrmLeadConversionHistory(const QVariantMap &values)
{
    // Checked before the transaction opens, so a map with an unknown key starts no write at all.
    CrmColumnGuard::requireKnown(m_database, QStringLiteral("crm_lead_conversion_history"), values,
                                 QStringLiteral("CRM conversion"));
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        return txn.insert(QStringLiteral("crm_lead_conversion_history"), values, ConflictAlgorithm::Abort);
    }));
}

Rows CrmConversionHistoryStore::getCrmLeadConversionHistory(qint64 leadId)
{
    // The id puts the later row first where two conversions have the same stamp.
    return m_database.rawQuery(QStringLiteral("SELECT * FROM crm_lead_conversion_history WHERE lead_id = ? "
                                              "ORDER BY converted_at DESC, id DESC"),
                               {leadId});
}

Rows CrmConversionHistoryStore::getAllCrmLeadConversionHistory(qint64 limit, qint64 offset)
{
    // Any negative limit becomes -1, SQLite's "no limit", and a negative offset starts at the
    // first row.
    return m_database.rawQuery(QStringLiteral("SELECT * FROM crm_lead_conversion_history "
                                              "ORDER BY converted_at DESC, id DESC LIMIT ? OFFSET ?"),
                               {limit < 0 ? -1 : limit, offset < 0 ? 0 : offset});
}

Rows CrmConversionHistoryStore::getCrmLeadConversionHistoryForLeads(const QList<qint64> &leadIds)
{
    // No ids means no rows, without asking the database.
    if (leadIds.isEmpty())
        return {};
    // The ids travel as one bound JSON array, never as SQL text.
    QStringList ids;
    for (const qint64 id : leadIds)
        ids << QString::number(id);
    // Ids 3 and 7 are bound as the text [3,7], so the statement and its single parameter stay the
    // same for any number of leads. The rows come newest first across all the leads, not grouped
    // by lead; a caller that needs groups must split them by lead_id.
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM crm_lead_conversion_history "
                       "WHERE lead_id IN (SELECT value FROM json_each(?)) ORDER BY converted_at DESC, id DESC"),
        {QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']')});
}

int CrmConversionHistoryStore::updateCrmLeadConversionStatus(qint64 conversionId, const QString &notes)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // The row is marked instead of deleted, so the history reads still list it while
        // kActiveQuotation no longer follows it. The given notes replace the old ones.
        return txn.rawUpdate(QStringLiteral("UPDATE crm_lead_conversion_history SET conversion_status = 'CANCELLED', "
                                            "notes = ? WHERE id = ?"),
                             {notes, conversionId});
    }));
}

std::optional<Row> CrmConversionHistoryStore::getActiveCrmLinkedQuotation(qint64 leadId)
{
    return activeQuotation(m_database, leadId);
}

// Sets the status of the lead's live quotation and, when a document number is given, notes what
// the quotation became. Returns 0 if the lead has no such quotation.
int CrmConversionHistoryStore::updateCrmLinkedQuotationStatus(qint64 leadId, const QString &status,
                                                              const QString &documentNumber)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Looked up inside the transaction, so the quotation found is still the live one when it
        // is updated.
        const std::optional<Row> quotation = activeQuotation(txn, leadId);
        if (!quotation)
            return 0;
        const QString trimmed = status.trimmed();
        QVariantMap values{{QStringLiteral("status"), trimmed}};
        const QString number = documentNumber.trimmed();
        // Without a number, the conversion fields keep what they hold. With one, the status also
        // picks the type: " Service " is trimmed and compared without case, giving Service, and
        // any other status gives Invoice.
        if (!number.isEmpty()) {
            values.insert(QStringLiteral("conversion_type"), trimmed.toLower() == QLatin1String("service")
                                                                 ? QStringLiteral("Service")
                                                                 : QStringLiteral("Invoice"));
            values.insert(QStringLiteral("conversion_reference"), number);
        }
        return txn.update(QStringLiteral("quotations"), values, QStringLiteral("id = ?"),
                          {quotation->value(QStringLiteral("id"))});
    }));
}

// Moves a lead to Won and logs the change in its status history. True means that the status was
// changed by this call.
bool CrmConversionHistoryStore::markCrmLeadWonAfterConversion(qint64 leadId, const QString &documentLabel,
                                                              const QString &documentNumber)
{
    const QString stamp = Timestamp::of(m_clock());
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<Row> lead =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE id = ?"), {leadId}));
        // A missing lead is reported as false here, unlike in the record functions, which throw.
        if (!lead)
            return false;
        const QString oldStatus = RowValue::text(*lead, QStringLiteral("status"), QStringLiteral("New"));
        // A lead already Won is left alone, so a repeated call adds no second history line.
        if (oldStatus == QLatin1String("Won"))
            return false;
        // The lost reason is cleared with the change, so a lead that was once lost does not carry
        // it on as won. The old status was read before this update, and the history row below
        // depends on that.
        txn.rawUpdate(QStringLiteral("UPDATE crm_leads SET status = 'Won', lost_reason = '', updated_at = ? "
                                     "WHERE id = ?"),
                      {stamp, leadId});
        const QString number = documentNumber.trimmed();
        // Label "Invoice" with number "12" gives "Invoice 12 created from CRM quotation."; without
        // a number it and its space are left out.
        const QString notes = number.isEmpty() ? documentLabel + QStringLiteral(" created from CRM quotation.")
                                               : documentLabel + QLatin1Char(' ') + number +
                                                     QStringLiteral(" created from CRM quotation.");
        txn.insert(QStringLiteral("crm_lead_status_history"),
                   {{QStringLiteral("lead_id"), leadId},
                    {QStringLiteral("lead_number"), RowValue::text(*lead, QStringLiteral("lead_number"))},
                    {QStringLiteral("old_status"), oldStatus},
                    {QStringLiteral("new_status"), QStringLiteral("Won")},
                    {QStringLiteral("changed_at"), stamp},
                    {QStringLiteral("changed_by"), RowValue::text(*lead, QStringLiteral("assigned_to"))},
                    {QStringLiteral("notes"), notes}},
                   ConflictAlgorithm::Abort);
        return true;
    }));
}

// Adds a conversion row for a document of the given type without touching the lead's status. False
// means that a live one was already there.
bool CrmConversionHistoryStore::recordConversion(qint64 leadId, const QString &type, const QString &notes,
                                                 const QString &reference)
{
    const QString stamp = Timestamp::of(m_clock());
    const QString number = reference.trimmed();
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<Row> lead = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT lead_number, assigned_to FROM crm_leads WHERE id = ?"), {leadId}));
        if (!lead)
            throw StateError(QStringLiteral("Lead not found. Please refresh CRM."));
        // Only one live, numbered conversion per lead and type is kept. If the lead has an active
        // Invoice row, a second Invoice call returns false even with another number, while a
        // Service call goes through. Cancelled rows and rows without a number do not block, and a
        // call without a number always inserts.
        const bool present =
            !number.isEmpty() &&
            !txn.rawQuery(QStringLiteral("SELECT 1 FROM crm_lead_conversion_history WHERE lead_id = ? "
                                         "AND conversion_type = ? AND TRIM(COALESCE(reference_number, '')) <> '' "
                                         "AND UPPER(TRIM(COALESCE(conversion_status, 'ACTIVE'))) <> 'CANCELLED' "
                                         "LIMIT 1"),
                          {leadId, type})
                 .isEmpty();
        if (present)
            return false;
        insertConversion(txn, leadId, *lead, type, number, stamp, notes);
        return true;
    }));
}

bool CrmConversionHistoryStore::recordQuotationConversion(qint64 leadId, const QString &quotationNumber)
{
    // Supplies the stamp and the transaction; the overload below does the work.
    const QString stamp = Timestamp::of(m_clock());
    return m_database.transaction(MoneyLedger::settledAfter(
        [&](Transaction &txn) { return recordQuotationConversion(txn, leadId, quotationNumber, stamp); }));
}

// For callers that already hold a transaction, so that the link commits or rolls back with their
// other writes. The result tells whether the lead's status changed, not whether a history row was
// added.
bool CrmConversionHistoryStore::recordQuotationConversion(Transaction &txn, qint64 leadId,
                                                          const QString &quotationNumber, const QString &stamp)
{
    const QString number = quotationNumber.trimmed();
    const std::optional<Row> lead =
        RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE id = ?"), {leadId}));
    if (!lead)
        throw StateError(QStringLiteral("Lead not found. Please refresh CRM."));
    const QString leadNumber = RowValue::text(*lead, QStringLiteral("lead_number"));
    const QString assignedTo = RowValue::text(*lead, QStringLiteral("assigned_to"));
    // A row whose quotation was deleted no longer links anything, so it
    // must not keep the new quotation from being linked.
    const bool linked = !number.isEmpty() && activeQuotation(txn, leadId).has_value();
    // A live link to any stored quotation keeps a second row from being added, whatever its
    // number. With an empty number the check is skipped and a row is always inserted.
    if (!linked) {
        insertConversion(txn, leadId, *lead, QStringLiteral("Quotation"), number, stamp,
                         QStringLiteral("Quotation created from CRM lead."));
    }
    const QString oldStatus = RowValue::text(*lead, QStringLiteral("status"), QStringLiteral("New"));
    // Only the status change and its log line are skipped here; a conversion row inserted above
    // stays.
    if (oldStatus == QLatin1String("Quotation Sent"))
        return false;
    txn.rawUpdate(QStringLiteral("UPDATE crm_leads SET status = 'Quotation Sent', lost_reason = '', "
                                 "updated_at = ? WHERE id = ?"),
                  {stamp, leadId});
    // Uses the status read before the update, so the log shows the real step, such as New to
    // Quotation Sent.
    txn.insert(QStringLiteral("crm_lead_status_history"),
               {{QStringLiteral("lead_id"), leadId},
                {QStringLiteral("lead_number"), leadNumber},
                {QStringLiteral("old_status"), oldStatus},
                {QStringLiteral("new_status"), QStringLiteral("Quotation Sent")},
                {QStringLiteral("changed_at"), stamp},
                {QStringLiteral("changed_by"), assignedTo},
                {QStringLiteral("notes"), CrmLeadActionRules::quotationSentNotes(number)}},
               ConflictAlgorithm::Abort);
    return true;
}

} // namespace erp
