#pragma once

#include <QString>

namespace erp {

// What PRAGMA quick_check proves of a closed database file, shared between
// the caller's thread and a job of the file's read pool, so that a large file
// takes about half the time on two cores. Each table is checked with its
// indexes on its own (PRAGMA quick_check(table)), largest first, by whichever
// thread is free; one walk over the pages of every b-tree and the free list
// then proves what no check of a single table sees: each page of the file is
// used exactly once. Any doubt (a finding, a failure, a file this split
// cannot judge) is settled by the whole-file PRAGMA quick_check on one
// connection, whose answer is returned, so a damaged file reads as before.
class PageCheck {
public:
    // The first column of the report's first row: "ok", or SQLite's finding
    // (empty when the report had no row). Throws what opening the file throws.
    static QString quick(const QString &path);

    // The whole-file check alone, on one connection.
    static QString quickOnOneConnection(const QString &path);
};

} // namespace erp
