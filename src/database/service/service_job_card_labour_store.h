#pragma once

#include "database/sqlite/database.h"

namespace erp {

// Labour lines of a job card: no stock, refused like parts while the card is
// cancelled or has an active service invoice.
class ServiceJobCardLabourStore {
public:
    explicit ServiceJobCardLabourStore(Database &database) : m_database(database) {}

    // Keys that `service_job_card_labour` lacks fail with an argument error
    // naming them, before any SQL. Answers the new id.
    qint64 insertServiceJobCardLabour(const QVariantMap &labour);
    // 0 when the row does not exist.
    int deleteServiceJobCardLabour(qint64 labourId);
    Rows getServiceJobCardLabour(qint64 jobCardId);

private:
    Database &m_database;
};

} // namespace erp
