/*
 * Moves values into a pool job that destroys them, so the caller's thread does not pay for it.
 */
#include "widgets/background_release.h"

#include "database/sqlite/database.h"
#include "database/sqlite/read_pool.h"
#include "widgets/background_read.h"

namespace erp {

BackgroundRelease::BackgroundRelease(Database &database) : m_database(database) {}

void BackgroundRelease::release(std::any values)
{
    if (!values.has_value() || !BackgroundRead::hasOwnFile(m_database))
        return;
    if (!m_pool || m_pool->path() != m_database.path())
        m_pool = ReadPool::shared(m_database.path());
    // Only the job holds them now: they go when it runs.
    auto held = std::make_shared<std::any>(std::move(values));
    // The reset inside the job frees the values on the pool thread, even if the job object itself
    // is destroyed later somewhere else.
    m_pool->submit([held](Database &) {
        held->reset();
        return std::any();
    });
}

} // namespace erp
