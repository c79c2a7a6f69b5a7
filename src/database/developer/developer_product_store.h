#pragma once

#include "database/sqlite/database.h"

#include <QString>

#include <optional>

namespace erp {

// The development desk's catalogue of software products. Products are never
// deleted, only made inactive.
class DeveloperProductStore {
public:
    struct Product {
        std::optional<qint64> id;
        QString name;
        QString category;
        QString notes;
        double defaultPrice = 0.0;
        bool active = true;
    };

    explicit DeveloperProductStore(Database &database) : m_database(database) {}

    // By name, ignoring case; only the active ones when asked.
    Rows developerProducts(bool activeOnly = false);
    // Inserts without an id, else rewrites that row; answers the id. Name,
    // category and notes are trimmed, a blank category is "Software"; a name
    // another product holds (any case, any surrounding spaces) fails on the
    // table's unique index.
    qint64 saveDeveloperProduct(const Product &product);

private:
    Database &m_database;
};

} // namespace erp
