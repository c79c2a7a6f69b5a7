/*
 * Reads and writes CRM leads and their status history. The instance writes that take caller maps
 * check the column names first, then open a transaction whose body is wrapped by
 * MoneyLedger::settledAfter. The static overloads of insertCrmLead and updateCrmLead do the actual
 * writing inside a transaction that somebody else opened, so other stores can join a lead change
 * to their own rows. Code that must respect conversions asks activeLeadLock inside that same
 * transaction before it writes.
 */
#include "database/crm/crm_lead_store.h"

#include "database/accounts/money_ledger.h"
#include "database/numbers/document_numbers.h"

#include "database/crm/crm_column_guard.h"
#include "models/crm/crm_lead_lock_rules.h"
#include "models/crm/crm_record_input.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

namespace erp {

namespace {

// The guard, insert, update and remove calls use these names, while the SELECT texts spell the
// tables out. A renamed table has to be changed in both.
const QString kLeads = QStringLiteral("crm_leads");
const QString kHistory = QStringLiteral("crm_lead_status_history");
const QString kLeadNoun = QStringLiteral("CRM lead");
const QString kHistoryNoun = QStringLiteral("CRM lead status history");

// Takes the map by value because it overwrites the lead's id and number in it; whatever the caller
// put under those two keys is lost.
void insertHistory(Transaction &txn, QVariantMap history, qint64 leadId, const QVariant &leadNumber)
{
    history.insert(QStringLiteral("lead_id"), leadId);
    history.insert(QStringLiteral("lead_number"), leadNumber);
    txn.insert(kHistory, history, ConflictAlgorithm::Abort);
}

} // namespace

CrmLeadStore::CrmLeadStore(Database &database, Clock clock) : m_database(database), m_clock(std::move(clock))
{
    // Calling an empty std::function throws, so a missing clock is replaced here once and stamp()
    // can call it without a test.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

QString CrmLeadStore::stamp() const
{
    return Timestamp::of(m_clock());
}

Rows CrmLeadStore::getCrmLeads(qint64 limit, qint64 offset)
{
    // SQLite reads a LIMIT of -1 as no limit. A call with limit -7 and offset -3 therefore runs as
    // LIMIT -1 OFFSET 0 and gives every lead.
    return m_database.rawQuery(QStringLiteral("SELECT * FROM crm_leads ORDER BY id DESC LIMIT ? OFFSET ?"),
                               {limit < 0 ? -1 : limit, offset < 0 ? 0 : offset});
}

qint64 CrmLeadStore::countCrmLeads()
{
    return Lenient::toInt(m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM crm_leads")));
}

Row CrmLeadStore::getCrmLead(qint64 leadId)
{
    const std::optional<Row> row =
        RowValue::first(m_database.rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE id = ?"), {leadId}));
    // An unknown id is an error here, so a caller never has to tell an empty row from a real lead.
    if (!row)
        throw StateError(QStringLiteral("Lead not found. Please refresh CRM."));
    return *row;
}

Rows CrmLeadStore::getCustomerCrmLeads(qint64 customerId)
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE customer_id = ? ORDER BY id DESC"),
                               {customerId});
}

QString CrmLeadStore::generateCrmLeadNumber()
{
    return DocumentNumbers::peek(m_database, DocumentSeries::crmLead);
}

CrmLeadStore::Inserted CrmLeadStore::insertCrmLead(const QVariantMap &values, const std::optional<QVariantMap> &history)
{
    // The checks run before the transaction opens. The static overload does not repeat them, so a
    // caller with its own transaction has to check its maps itself.
    CrmColumnGuard::requireKnown(m_database, kLeads, values, kLeadNoun);
    CrmRecordInput::requireLead(values);
    if (history)
        CrmColumnGuard::requireKnown(m_database, kHistory, *history, kHistoryNoun);
    return m_database.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) { return insertCrmLead(txn, values, history); }));
}

CrmLeadStore::Inserted CrmLeadStore::insertCrmLead(Transaction &txn, const QVariantMap &values,
                                                   const std::optional<QVariantMap> &history)
{
    QVariantMap row = values;
    QString number = Lenient::toText(row.value(QStringLiteral("lead_number")));
    // A number of blanks only counts as missing. Trimming serves this test alone: a given number
    // keeps its surrounding spaces when stored.
    if (number.trimmed().isEmpty()) {
        number = DocumentNumbers::next(txn, DocumentSeries::crmLead);
        row.insert(QStringLiteral("lead_number"), number);
    }
    const qint64 id = txn.insert(kLeads, row, ConflictAlgorithm::Abort);
    // The history row can only be written after the lead, because it needs the id that the insert
    // returned and the number that may just have been taken.
    if (history)
        insertHistory(txn, *history, id, number);
    return {id, number};
}

int CrmLeadStore::updateCrmLead(qint64 leadId, const QVariantMap &values, const std::optional<QVariantMap> &history)
{
    CrmColumnGuard::requireKnown(m_database, kLeads, values, kLeadNoun);
    CrmRecordInput::requireLead(values);
    if (history)
        CrmColumnGuard::requireKnown(m_database, kHistory, *history, kHistoryNoun);
    const QString now = stamp();
    return m_database.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) { return updateCrmLead(txn, leadId, values, now, history); }));
}

// Does no column check and no lock test; both are left to the caller. The stamp is passed in so
// that rows written together can carry the same time. Returns the number of leads changed, 0 for
// an unknown id.
int CrmLeadStore::updateCrmLead(Transaction &txn, qint64 leadId, const QVariantMap &values, const QString &stamp,
                                const std::optional<QVariantMap> &history)
{
    QVariantMap row = values;
    row.insert(QStringLiteral("updated_at"), stamp);
    const int changed = txn.update(kLeads, row, QStringLiteral("id = ?"), {leadId});
    if (changed == 1 && history) {
        // The number is read back after the update, so if the values changed lead_number, the
        // history row carries the new one.
        insertHistory(txn, *history, leadId,
                      txn.scalar(QStringLiteral("SELECT lead_number FROM crm_leads WHERE id = ?"), {leadId}));
    }
    return changed;
}

int CrmLeadStore::deleteCrmLead(qint64 leadId)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // The number is read before anything is removed, since it is needed for the sequence mark
        // after the lead row is gone.
        const std::optional<Row> lead = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT id, lead_number FROM crm_leads WHERE id = ?"), {leadId}));
        // A lead that is already gone gives 0 instead of an error, unlike the form edit and the
        // status change.
        if (!lead)
            return 0;
        // Must come before the removals: the conversion rows that prove the lock are deleted in
        // the loop below.
        const bool locked = activeLeadLock(txn, leadId).has_value();
        if (locked)
            throw StateError(
                QStringLiteral("This converted lead cannot be deleted. Cancel the linked document first."));

        for (const char *table :
             {"crm_lead_followups", "crm_lead_site_visits", "crm_lead_status_history", "crm_lead_conversion_history"})
            txn.remove(QString::fromLatin1(table), QStringLiteral("lead_id = ?"), {leadId});
        const int removed = txn.remove(kLeads, QStringLiteral("id = ?"), {leadId});
        // The AUTOINCREMENT mark already covers the id; raising it to the
        // number as well keeps a deleted LEAD-N from being issued again.
        const qint64 sequence =
            DocumentNumbers::sequenceOf(DocumentSeries::crmLead, RowValue::text(*lead, QStringLiteral("lead_number")));
        if (sequence > 0) {
            // The "seq < ?" condition lets the mark only rise. With a mark of 12, sequence 40
            // lifts it to 40, while sequence 5 changes nothing.
            txn.rawUpdate(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = 'crm_leads' AND seq < ?"),
                          {sequence, sequence});
        }
        return removed;
    }));
}

// Takes a reader, so it can be given an open transaction and then sees the same state that the
// following writes act on.
std::optional<Row> CrmLeadStore::activeLeadLock(const SqlReader &db, qint64 leadId)
{
    const Rows rows = db.rawQuery(QStringLiteral("SELECT * FROM crm_lead_conversion_history WHERE lead_id = ? "
                                                 "ORDER BY converted_at DESC, id DESC"),
                                  {leadId});
    // Goes on past rows that do not lock: a newer conversion that no longer counts does not
    // release a lead still held by an older one. The id settles the order of rows with equal
    // converted_at.
    for (const Row &row : rows) {
        if (CrmLeadLockRules::isLockedConversionRow(row))
            return row;
    }
    return std::nullopt;
}

int CrmLeadStore::updateCrmLeadFromForm(qint64 leadId, const QVariantMap &values, const QVariant &openedUpdatedAt,
                                        const std::optional<QVariantMap> &history)
{
    CrmColumnGuard::requireKnown(m_database, kLeads, values, kLeadNoun);
    CrmRecordInput::requireLead(values);
    if (history)
        CrmColumnGuard::requireKnown(m_database, kHistory, *history, kHistoryNoun);
    const QString now = stamp();
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Existence, lock and stamp are tested in this order inside the writing transaction, and
        // the first that fails decides the message the user sees.
        const std::optional<Row> lead =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT updated_at FROM crm_leads WHERE id = ?"), {leadId}));
        if (!lead)
            throw StateError(QStringLiteral("Lead not found. Please refresh CRM."));
        if (activeLeadLock(txn, leadId))
            throw StateError(QStringLiteral("This lead is locked because it has an active converted document."));
        // The stamp is compared as the opaque text it was read as: the form
        // rewrites every column and would otherwise undo a reminder set since.
        if (Lenient::toText(lead->value(QStringLiteral("updated_at"))) != Lenient::toText(openedUpdatedAt))
            throw StateError(QStringLiteral(
                "This lead was changed after it was opened. Close this window, refresh CRM and try again."));
        // Writes a fresh updated_at, so a second form opened on the old stamp is refused when it
        // is saved.
        return updateCrmLead(txn, leadId, values, now, history);
    }));
}

bool CrmLeadStore::changeCrmLeadStatus(qint64 leadId, const QString &status, const QString &lostReason,
                                       const QVariantMap &history)
{
    CrmColumnGuard::requireKnown(m_database, kHistory, history, kHistoryNoun);
    const QString now = stamp();
    QVariantMap row = history;
    // One stamp serves both the history row's changed_at and the lead's updated_at, replacing any
    // changed_at from the caller.
    row.insert(QStringLiteral("changed_at"), now);
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Tested against the file, not the list the page loaded: another
        // device may have converted the lead since.
        if (activeLeadLock(txn, leadId))
            return false;
        // Both columns are written on each change, so the reason passed in replaces the earlier
        // one even when the new status is not a loss.
        const QVariantMap values{{QStringLiteral("status"), status}, {QStringLiteral("lost_reason"), lostReason}};
        // A missing lead has to surface here, as the lock test finds no conversion for it and lets
        // it through.
        if (updateCrmLead(txn, leadId, values, now, row) != 1)
            throw StateError(QStringLiteral("Lead not found. Please refresh CRM."));
        return true;
    }));
}

// Stores the row as given: lead_id, lead_number and changed_at are not filled in here, so the
// caller has to supply them.
qint64 CrmLeadStore::insertCrmLeadStatusHistory(const QVariantMap &values)
{
    CrmColumnGuard::requireKnown(m_database, kHistory, values, kHistoryNoun);
    return m_database.transaction(MoneyLedger::settledAfter(
        [&](Transaction &txn) { return txn.insert(kHistory, values, ConflictAlgorithm::Abort); }));
}

Rows CrmLeadStore::getCrmLeadStatusHistory(qint64 leadId)
{
    // Oldest first, the reverse of the lead lists; the id keeps changes with the same stamp in the
    // order they were inserted.
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM crm_lead_status_history WHERE lead_id = ? ORDER BY changed_at ASC, id ASC"),
        {leadId});
}

} // namespace erp
