#pragma once

#include <QString>

namespace erp {

class Database;
struct Actor;

// Renames a product and keeps the old name in product_name_history.
class ProductNameStore {
public:
    // The name is trimmed and must have 1 to 200 characters (Unicode code
    // points). `seenName` is the name the user had on screen: a product
    // renamed meanwhile is refused rather than overwritten. The same name
    // writes nothing. Runs in a transaction of its own.
    static void rename(Database &db, const Actor &actor, const QString &seenName, qint64 productId,
                       const QString &newName);
};

} // namespace erp
