#pragma once

#include "database/sqlite/database.h"

#include <optional>

namespace erp {

// Service job cards, their status history and notes.
class ServiceJobCardStore {
public:
    explicit ServiceJobCardStore(Database &database) : m_database(database) {}

    Rows getServiceJobCards();
    // Reads inside txn when one is given.
    std::optional<Row> getServiceJobCard(qint64 jobCardId, Transaction *txn = nullptr);
    std::optional<Row> getServiceJobCardByNumber(const QString &jobCardNumber);
    Rows getServiceJobCardStatusHistory(qint64 jobCardId);
    // The newest bill of the job card that is not cancelled (a missing status
    // counts as active).
    std::optional<Row> getActiveServiceJobCardInvoice(qint64 jobCardId);
    // The job card's parts, oldest first.
    Rows getServiceJobCardParts(qint64 jobCardId);
    // The id of the first job card (by id) invoiced with this bill number.
    std::optional<qint64> getServiceJobCardIdByInvoiceNumber(const QString &billNumber);
    qint64 insertServiceJobCardCustomerNote(const Row &note);
    Rows getServiceJobCardCustomerNotes(qint64 jobCardId);
    // Only while the card is Work in Process; the id of the history row.
    qint64 addServiceJobCardTechnicianNote(qint64 jobCardId, const QString &note, const QString &technician);

private:
    Database &m_database;
};

} // namespace erp
