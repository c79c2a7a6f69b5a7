#pragma once

#include "database/sqlite/database.h"
#include "models/company/payment_settings.h"
#include "models/users/actor.h"

namespace erp {

// The payment details of the bills: the first row (lowest id) of
// `payment_settings`. Bills print what this store reads, so only a user who
// holds "settings" may change it, and every change leaves an audit row.
class PaymentSettingsStore {
public:
    static inline const char *const kAuditAction = "UPDATE_PAYMENT_SETTINGS";
    static inline const char *const kAuditDetails = "Payment details changed";

    explicit PaymentSettingsStore(Database &database) : m_database(database) {}

    // All empty when there is no row. Database failures reach the caller.
    static PaymentSettings read(const SqlReader &db);
    PaymentSettings read() const { return read(m_database); }

    // Whether the actor may change the details.
    static bool canChange(const Actor &actor);

    // Writes every text trimmed into the first row, or inserts the row, and
    // records the audit row, in one transaction. Refused with StateError
    // without the "settings" permission.
    void save(const Actor &actor, const PaymentSettings &settings);

private:
    Database &m_database;
};

} // namespace erp
