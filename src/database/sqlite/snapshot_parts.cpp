#include "database/sqlite/snapshot_parts.h"

#include "database/sqlite/read_pool.h"
#include "database/sqlite/transaction.h"

#include <QFileInfo>

#include <stdexcept>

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

bool SnapshotParts::runBeside(ReadPool &pool, const std::vector<Part> &here, const std::vector<Part> &beside) const
{
    // Every commit of another connection changes it: the same before the
    // first side began and after both ended, no commit lies between their
    // points in time.
    const QString dataVersion = QStringLiteral("PRAGMA data_version");
    const QVariant before = m_database.scalar(dataVersion);
    if (m_prepare)
        m_prepare(m_database);
    const ReadTicket aside = pool.submit([this, &beside](Database &own) {
        if (m_prepare && &own != &m_database)
            m_prepare(own);
        runOn(own, beside);
        return std::any(true);
    });
    try {
        runOn(m_database, here);
    } catch (...) {
        // The other side reads what the caller holds: it ends first.
        aside.cancel();
        aside.wait();
        throw;
    }
    aside.wait();
    if (!aside.result().has_value())
        throw std::runtime_error(aside.error().toStdString());
    return m_database.scalar(dataVersion) == before;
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
