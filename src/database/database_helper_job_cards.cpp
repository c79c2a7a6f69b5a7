/*
 * Reads service job cards with their status history and customer notes as plain rows, and writes
 * customer and technician notes. Reads go straight to the database, except that a lookup by id can
 * also run on a caller's open transaction. A customer note gets a row in its own table, while a
 * technician note becomes a status history row, so it comes back through
 * getServiceJobCardStatusHistory.
 */
#include "database/database_helper.h"

#include "utils/erp_error.h"
#include "utils/timestamp.h"

namespace erp {

namespace {

// An empty result becomes nullopt, so callers can tell "no such card" from a row.
std::optional<Row> firstRow(const Rows &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// NULL and missing columns both come back as an empty string, so callers need only test isEmpty().
QString trimmedText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString().trimmed() : QString();
}

} // namespace

Rows DatabaseHelper::getServiceJobCards()
{
    return database().rawQuery(QStringLiteral("SELECT * FROM service_job_cards ORDER BY id DESC"));
}

std::optional<Row> DatabaseHelper::getServiceJobCard(qint64 jobCardId, Transaction *txn)
{
    // The two branches have different types, so both are cast to the shared base to bind one
    // reference. Reading through txn lets a caller see its own uncommitted changes.
    const SqlExecutor &db = txn ? static_cast<const SqlExecutor &>(*txn) : static_cast<const SqlExecutor &>(database());
    return firstRow(db.rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id = ? LIMIT 1"), {jobCardId}));
}

std::optional<Row> DatabaseHelper::getServiceJobCardByNumber(const QString &jobCardNumber)
{
    return firstRow(database().rawQuery(
        QStringLiteral("SELECT * FROM service_job_cards WHERE job_card_number = ? LIMIT 1"), {jobCardNumber}));
}

// Oldest first; the id settles the order of rows that share a changed_at.
Rows DatabaseHelper::getServiceJobCardStatusHistory(qint64 jobCardId)
{
    return database().rawQuery(QStringLiteral("SELECT * FROM service_job_card_status_history WHERE job_card_id = ? "
                                              "ORDER BY changed_at ASC, id ASC"),
                               {jobCardId});
}

qint64 DatabaseHelper::insertServiceJobCardCustomerNote(const Row &note)
{
    Database &db = database();
    const QString table = QStringLiteral("service_job_card_customer_notes");
    return db.insert(table, db.knownColumnsOnly(table, note));
}

Rows DatabaseHelper::getServiceJobCardCustomerNotes(qint64 jobCardId)
{
    return database().rawQuery(QStringLiteral("SELECT * FROM service_job_card_customer_notes WHERE job_card_id = ? "
                                              "ORDER BY created_at DESC, id DESC"),
                               {jobCardId});
}

qint64 DatabaseHelper::addServiceJobCardTechnicianNote(qint64 jobCardId, const QString &note, const QString &technician)
{
    const QString text = note.trimmed();
    if (jobCardId <= 0 || text.isEmpty())
        throw ArgumentError(QStringLiteral("A valid Job Card and Technician Note are required."));

    // The status check, the card's new updated_at and the history row share one transaction, so
    // the status recorded is the one that was checked.
    return database().transaction([&](Transaction &txn) {
        const Rows cards = txn.rawQuery(QStringLiteral("SELECT job_card_number, job_status, technician "
                                                       "FROM service_job_cards WHERE id = ? LIMIT 1"),
                                        {jobCardId});
        if (cards.isEmpty())
            throw StateError(QStringLiteral("Service Job Card not found."));
        const Row &card = cards.first();

        const QString status = trimmedText(card.value(QStringLiteral("job_status")));
        const QString upper = status.toUpper();
        // Compared in upper case, so "Work in Process" passes, as does the second spelling. The
        // history row keeps the card's own casing.
        if (upper != QLatin1String("WORK IN PROCESS") && upper != QLatin1String("WORK ON PROCESS"))
            throw StateError(
                QStringLiteral("Technician Notes can be added only while the Job Card is Work in Process."));

        // A blank technician falls back to the one on the card; if that is blank too, changed_by
        // stays empty.
        QString name = technician.trimmed();
        if (name.isEmpty())
            name = trimmedText(card.value(QStringLiteral("technician")));

        const QString stamp = Timestamp::now();
        txn.rawUpdate(QStringLiteral("UPDATE service_job_cards SET updated_at = ? WHERE id = ?"), {stamp, jobCardId});
        const QVariant number = card.value(QStringLiteral("job_card_number"));
        // Old and new status are equal because nothing moves; the prefix marks the row as a note.
        // " fan replaced " is stored as "TECHNICIAN NOTE: fan replaced".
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
    });
}

} // namespace erp
