#include "database/sqlite/snapshot_parts.h"

#include "database/sqlite/transaction.h"

#include <QFileInfo>

namespace erp {

SnapshotParts::SnapshotParts(Database &database, std::function<void(Database &)> prepare)
    : m_database(database), m_prepare(std::move(prepare))
{}

bool SnapshotParts::available() const
{
    const QString &path = m_database.path();
    return !path.isEmpty() && path != QLatin1String(":memory:") && QFileInfo::exists(path) &&
           !m_database.inTransaction();
}

bool SnapshotParts::run(const std::vector<Part> &parts) const
{
    if (parts.empty())
        return true;
    if (m_prepare)
        m_prepare(m_database);
    runOn(m_database, parts);
    return true;
}

void SnapshotParts::runOn(Database &database, const std::vector<Part> &parts)
{
    // Inside the caller's transaction its point in time holds already.
    if (database.inTransaction()) {
        for (const Part &part : parts)
            part(database);
        return;
    }
    database.transaction(
        [&](Transaction &) {
            for (const Part &part : parts)
                part(database);
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
