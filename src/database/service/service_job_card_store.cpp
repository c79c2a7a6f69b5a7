/*
 * Reads service job cards with their parts, invoice, status history and notes, and adds customer
 * and technician notes. Lookups of a single row answer nullopt when nothing matches, and lists
 * come back empty. The reads go straight to the database, except that a card can also be read
 * through a caller's open transaction. Both kinds of note are inserted in a transaction of their
 * own, wrapped by the money ledger; a technician note becomes a row in the status history rather
 * than in the customer notes table.
 */
#include "database/service/service_job_card_store.h"

#include "database/accounts/money_ledger.h"

#include "utils/erp_error.h"
#include "utils/timestamp.h"

namespace erp {

namespace {

// Copies the first row into the result, so it stays valid after the row list is gone.
std::optional<Row> firstRow(const Rows &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// NULL, a missing column and blank text all end up as the empty string, so callers need only one
// check.
QString trimmedText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString().trimmed() : QString();
}

} // namespace

Rows ServiceJobCardStore::getServiceJobCards()
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM service_job_cards ORDER BY id DESC"));
}

// Reading through the transaction lets the caller see its own changes that are not committed yet.
// The casts give both branches of the conditional the same reference type.
std::optional<Row> ServiceJobCardStore::getServiceJobCard(qint64 jobCardId, Transaction *txn)
{
    const SqlReader &db = txn ? static_cast<const SqlReader &>(*txn) : static_cast<const SqlReader &>(m_database);
    return firstRow(db.rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id = ? LIMIT 1"), {jobCardId}));
}

std::optional<Row> ServiceJobCardStore::getServiceJobCardByNumber(const QString &jobCardNumber)
{
    return firstRow(m_database.rawQuery(
        QStringLiteral("SELECT * FROM service_job_cards WHERE job_card_number = ? LIMIT 1"), {jobCardNumber}));
}

// Finds bills by their job card id only. A bill tied to the card just by its invoice number is not
// found here, but is by hasActiveLinkedServiceInvoice in the workflow store. The status is
// compared in any case, and an empty one counts as active.
std::optional<Row> ServiceJobCardStore::getActiveServiceJobCardInvoice(qint64 jobCardId)
{
    return firstRow(m_database.rawQuery(
        QStringLiteral("SELECT * FROM bills WHERE service_job_card_id = ? "
                       "AND UPPER(COALESCE(bill_status, 'ACTIVE')) <> 'CANCELLED' ORDER BY id DESC LIMIT 1"),
        {jobCardId}));
}

// The id settles the order of entries with the same timestamp, so they stay in the order in which
// they were added.
Rows ServiceJobCardStore::getServiceJobCardStatusHistory(qint64 jobCardId)
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM service_job_card_status_history WHERE job_card_id = ? "
                                              "ORDER BY changed_at ASC, id ASC"),
                               {jobCardId});
}

Rows ServiceJobCardStore::getServiceJobCardParts(qint64 jobCardId)
{
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM service_job_card_parts WHERE job_card_id = ? ORDER BY id ASC"), {jobCardId});
}

std::optional<qint64> ServiceJobCardStore::getServiceJobCardIdByInvoiceNumber(const QString &billNumber)
{
    const Rows rows = m_database.rawQuery(
        QStringLiteral("SELECT id FROM service_job_cards WHERE invoice_number = ? ORDER BY id ASC LIMIT 1"),
        {billNumber});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("id")).toLongLong();
}

// The column filter and the insert run on the same transaction, and the caller gets the insert's
// result.
qint64 ServiceJobCardStore::insertServiceJobCardCustomerNote(const Row &note)
{
    const QString table = QStringLiteral("service_job_card_customer_notes");
    return m_database.transaction(MoneyLedger::settledAfter(
        [&](Transaction &txn) { return txn.insert(table, txn.knownColumnsOnly(table, note)); }));
}

// Newest first, the reverse of the status history.
Rows ServiceJobCardStore::getServiceJobCardCustomerNotes(qint64 jobCardId)
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM service_job_card_customer_notes WHERE job_card_id = ? "
                                              "ORDER BY created_at DESC, id DESC"),
                               {jobCardId});
}

// Stores the note as a history row whose old and new status are equal, so the card's status does
// not change. Blank input is refused before a transaction is opened; the card and its status are
// checked inside it, together with the writes that depend on them.
qint64 ServiceJobCardStore::addServiceJobCardTechnicianNote(qint64 jobCardId, const QString &note,
                                                            const QString &technician)
{
    const QString text = note.trimmed();
    if (jobCardId <= 0 || text.isEmpty())
        throw ArgumentError(QStringLiteral("A valid Job Card and Technician Note are required."));

    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const Rows cards = txn.rawQuery(QStringLiteral("SELECT job_card_number, job_status, technician "
                                                       "FROM service_job_cards WHERE id = ? LIMIT 1"),
                                        {jobCardId});
        if (cards.isEmpty())
            throw StateError(QStringLiteral("Service Job Card not found."));
        const Row &card = cards.first();

        const QString status = trimmedText(card.value(QStringLiteral("job_status")));
        const QString upper = status.toUpper();
        // Both spellings of the status are accepted, in any case and with outer spaces ignored.
        if (upper != QLatin1String("WORK IN PROCESS") && upper != QLatin1String("WORK ON PROCESS"))
            throw StateError(
                QStringLiteral("Technician Notes can be added only while the Job Card is Work in Process."));

        // A blank technician falls back to the one stored on the card, which may itself be empty.
        QString name = technician.trimmed();
        if (name.isEmpty())
            name = trimmedText(card.value(QStringLiteral("technician")));

        // One timestamp for the card and the history row, so the two agree exactly.
        const QString stamp = Timestamp::now();
        txn.rawUpdate(QStringLiteral("UPDATE service_job_cards SET updated_at = ? WHERE id = ?"), {stamp, jobCardId});
        const QVariant number = card.value(QStringLiteral("job_card_number"));
        // The prefix lets a reader of the history tell a note from a status change: " Fuse
        // replaced " is stored as "TECHNICIAN NOTE: Fuse replaced".
        return txn.insert(QStringLiteral("service_job_card_status_history"),
                          {
                              {QStringLiteral("job_card_id"), jobCardId},
                              {QStringLiteral("job_card_number"), number.isNull() ? QString() : number.toString()},
                              {QStringLiteral("old_status"), status},
                              {QStringLiteral("new_status"), status},
                              {QStringLiteral("changed_at"), stamp},
                              {QStringLiteral("changed_by"), name},
                              {QStringLiteral("notes"), QStringLiteral("TECHNICIAN NOTE: ") + text},
                          });
    }));
}

} // namespace erp
