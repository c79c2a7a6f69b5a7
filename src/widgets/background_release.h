#pragma once

#include <any>
#include <memory>

namespace erp {

class Database;
class ReadPool;

// Lets go of what a screen drops (figures of tens of thousands of rows) on a
// thread of the file's read pool: freeing a year's rows takes tens of
// milliseconds the window's thread would otherwise stand still for. Without
// a file of its own (a memory database) they are freed at once.
class BackgroundRelease {
public:
    explicit BackgroundRelease(Database &database);

    // The last reference to `values` (or to what they share) goes on a pool
    // thread, unless another holder outlives the release.
    void release(std::any values);

private:
    Database &m_database;
    // Held so that the pool outlives the releases handed to it.
    std::shared_ptr<ReadPool> m_pool;
};

} // namespace erp
