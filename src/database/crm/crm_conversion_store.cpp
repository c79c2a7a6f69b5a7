/*
 * Guards and records the step that turns a CRM lead into a sales document, with each statement run
 * on the caller's Transaction. requireAvailable reads and throws but writes nothing; completeLead
 * and completeQuotation look up lead rows and hand each to complete, which writes the conversion
 * row first and the move to "Won" second. completeLead does not repeat the availability test, so a
 * save that needs it must call requireAvailable earlier in the same transaction. Cancelling a bill
 * touches the conversion history and leaves the lead's own row as it is.
 */
#include "database/crm/crm_conversion_store.h"

#include "database/sqlite/database.h"
#include "utils/erp_error.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

namespace erp {

namespace {

const QString kLinked =
    QStringLiteral("This lead already has a linked document. Open the existing Invoice or Service Job Card.");
// Covers both a missing and a closed lead, so the message alone does not tell the two cases apart.
const QString kClosedOrGone =
    QStringLiteral("This lead is Won/Lost or no longer exists. Open its linked Invoice or Service Job Card.");

// Steps shared by a lead and the leads of a quotation: the conversion row
// unless it is already there, then the move to "Won" unless already made.
void complete(Transaction &txn, const Row &lead, const QString &number, const QString &type, const QString &origin)
{
    // One stamp serves the conversion row, the lead's updated_at and the status history row, so
    // the three agree.
    const QString now = Timestamp::now();
    const QVariant leadId = lead.value(QStringLiteral("id"));
    // The lead's assignee is recorded as converted_by and changed_by, whoever performs the save.
    const QString assignedTo = RowValue::text(lead, QStringLiteral("assigned_to"));

    // The match is on lead, type and number together: repeating a save adds no second row, while
    // another number for the same lead does. A row without a status counts as active, and a
    // cancelled one is passed over, so the same number can be recorded afresh.
    const bool recorded =
        !txn.rawQuery(QStringLiteral("SELECT 1 FROM crm_lead_conversion_history "
                                     "WHERE lead_id = ? AND conversion_type = ? "
                                     "AND reference_number = ? "
                                     "AND UPPER(COALESCE(conversion_status, 'ACTIVE')) <> 'CANCELLED' "
                                     "LIMIT 1"),
                      {leadId, type, number})
             .isEmpty();
    if (!recorded) {
        txn.insert(QStringLiteral("crm_lead_conversion_history"),
                   {{QStringLiteral("lead_id"), leadId},
                    {QStringLiteral("lead_number"), lead.value(QStringLiteral("lead_number"))},
                    {QStringLiteral("conversion_type"), type},
                    {QStringLiteral("reference_number"), number},
                    {QStringLiteral("conversion_status"), QStringLiteral("ACTIVE")},
                    {QStringLiteral("converted_at"), now},
                    {QStringLiteral("converted_by"), assignedTo},
                    {QStringLiteral("notes"), type + QStringLiteral(" created from CRM ") + origin + QLatin1Char('.')}},
                   ConflictAlgorithm::Abort);
    }

    const QString status = RowValue::text(lead, QStringLiteral("status"), QStringLiteral("New"));
    // This return comes after the conversion row, so a lead that is already "Won" still gets a
    // further document recorded, without a second status change.
    if (status == QLatin1String("Won"))
        return;
    // lost_reason is overwritten as well, because a "Lost" lead can arrive here: completeQuotation
    // does not filter its leads by status.
    txn.rawUpdate(QStringLiteral("UPDATE crm_leads SET status = ?, lost_reason = ?, updated_at = ? WHERE id = ?"),
                  {QStringLiteral("Won"), QStringLiteral(""), now, leadId});
    // old_status comes from the row read before the update. For type "Sales Bill", number "B-7"
    // and origin "lead" the notes read "Sales Bill B-7 created from CRM lead."
    txn.insert(QStringLiteral("crm_lead_status_history"),
               {{QStringLiteral("lead_id"), leadId},
                {QStringLiteral("lead_number"), lead.value(QStringLiteral("lead_number"))},
                {QStringLiteral("old_status"), status},
                {QStringLiteral("new_status"), QStringLiteral("Won")},
                {QStringLiteral("changed_at"), now},
                {QStringLiteral("changed_by"), assignedTo},
                {QStringLiteral("notes"),
                 type + QLatin1Char(' ') + number + QStringLiteral(" created from CRM ") + origin + QLatin1Char('.')}},
               ConflictAlgorithm::Abort);
}

} // namespace

void CrmConversionStore::requireAvailable(Transaction &txn, qint64 leadId)
{
    const Rows leads = txn.rawQuery(QStringLiteral("SELECT id, status FROM crm_leads WHERE id = ?"), {leadId});
    if (leads.size() != 1)
        throw StateError(kClosedOrGone);
    // A stored " won " becomes "WON" here and is refused like "Won".
    const QString status = RowValue::text(leads.first(), QStringLiteral("status")).trimmed().toUpper();
    if (status == QLatin1String("WON") || status == QLatin1String("LOST"))
        throw StateError(kClosedOrGone);
    // "Quotation" rows are not in the list, so a lead that has been quoted can still be billed. A
    // row with a blank reference does not block either, as it names no document.
    const bool linked = !txn.rawQuery(QStringLiteral("SELECT 1 FROM crm_lead_conversion_history "
                                                     "WHERE lead_id = ? "
                                                     "AND conversion_type IN ('Sales Bill', 'Service Job Card') "
                                                     "AND TRIM(COALESCE(reference_number, '')) <> '' "
                                                     "AND UPPER(COALESCE(conversion_status, 'ACTIVE')) <> 'CANCELLED' "
                                                     "LIMIT 1"),
                                      {leadId})
                             .isEmpty();
    if (linked)
        throw StateError(kLinked);
}

// Reads the whole lead row because complete needs its number, assignee and status. A missing lead
// throws, unlike in completeQuotation, where finding no lead is normal.
void CrmConversionStore::completeLead(Transaction &txn, qint64 leadId, const QString &documentNumber,
                                      const QString &conversionType)
{
    const Rows leads = txn.rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE id = ?"), {leadId});
    if (leads.size() != 1)
        throw StateError(kClosedOrGone);
    complete(txn, leads.first(), documentNumber, conversionType, QStringLiteral("lead"));
}

void CrmConversionStore::completeQuotation(Transaction &txn, qint64 quotationId, const QString &documentNumber,
                                           const QString &conversionType)
{
    // Goes from the quotation's id to its number and from there to the leads, since the history
    // stores numbers. IN yields each lead once, even when two history rows of one lead name the
    // same quotation.
    const Rows leads = txn.rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE id IN ("
                                                   "SELECT h.lead_id FROM crm_lead_conversion_history h "
                                                   "JOIN quotations q ON q.quotation_number = h.reference_number "
                                                   "WHERE q.id = ? AND h.conversion_type = 'Quotation' "
                                                   "AND UPPER(COALESCE(h.conversion_status, 'ACTIVE')) <> 'CANCELLED') "
                                                   "ORDER BY id"),
                                    {quotationId});
    // The leads are read in full before the first write, so the rows added by complete cannot
    // change which leads are visited.
    for (const Row &lead : leads)
        complete(txn, lead, documentNumber, conversionType, QStringLiteral("quotation"));
}

// A bill number without conversions updates nothing and is no error. The lead keeps its "Won"
// status, so requireAvailable goes on refusing it for as long as that status stands.
void CrmConversionStore::cancelSalesBillConversions(Transaction &txn, const QString &billNumber)
{
    txn.rawUpdate(
        QStringLiteral("UPDATE crm_lead_conversion_history SET conversion_status = ?, notes = ? "
                       "WHERE conversion_type = 'Sales Bill' AND reference_number = ?"),
        {QStringLiteral("CANCELLED"), QStringLiteral("Sales Bill cancelled after password verification."), billNumber});
}

} // namespace erp
