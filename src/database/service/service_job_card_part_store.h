#pragma once

#include "database/sqlite/database.h"

namespace erp {

// Spare parts of a job card. A part takes its stock when it is added (a
// reservation held on the line), a quantity change moves only the
// difference, and deleting the part gives the reservation and the card's
// serials back. Every write is one transaction and is refused while the card
// is cancelled or has an active service invoice.
class ServiceJobCardPartStore {
public:
    explicit ServiceJobCardPartStore(Database &database) : m_database(database) {}

    // Refuses parts and labour writes on a missing, cancelled or invoiced card.
    static void assertWorkEditable(const SqlReader &db, qint64 jobCardId);

    // Map: job_card_id, job_card_number, product_id, product_name, quantity,
    // rate, amount, cost_price, serial_entries (maps with id, serial_number,
    // barcode), created_at, optional unit. Answers the new line's id.
    qint64 saveServiceJobCardPartWithStock(const QVariantMap &part);
    // Map: quantity, rate, amount, optional product_name. Answers the part id.
    qint64 updateServiceJobCardPartWithStock(qint64 partId, const QVariantMap &values);
    // Answers the number of lines deleted.
    int deleteServiceJobCardPartWithStock(qint64 partId);
    Rows getServiceJobCardParts(qint64 jobCardId);

private:
    Database &m_database;
};

} // namespace erp
