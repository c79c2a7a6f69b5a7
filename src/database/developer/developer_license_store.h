#pragma once

#include "database/sqlite/database.h"

#include <QString>

#include <optional>

namespace erp {

// The register of licences the desk issued: plain records keyed to the
// customer by name only; nothing is derived from or checked against the key.
class DeveloperLicenseStore {
public:
    struct License {
        std::optional<qint64> id;
        QString activationDate;
        QString customerName;
        QString expiryDate;
        QString licenseKey;
        QString notes;
        std::optional<qint64> productId;
        QString productName;
        QString status = QStringLiteral("ACTIVE");
    };

    explicit DeveloperLicenseStore(Database &database) : m_database(database) {}

    // Soonest expiry first, then newest id.
    Rows developerLicenses();
    // Inserts without an id, else rewrites that row; customer_id is always
    // emptied. Answers the id.
    qint64 saveDeveloperLicense(const License &license);

private:
    Database &m_database;
};

} // namespace erp
