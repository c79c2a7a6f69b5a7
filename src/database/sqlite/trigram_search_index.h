#pragma once

#include "database/sqlite/sql_executor.h"

#include <QString>

#include <optional>
#include <vector>

namespace erp {

// A trigram index (FTS5) over some text columns of a table, kept in step by
// triggers. It only narrows the rows an exact search is run on: a row whose
// texts are not plain printable ASCII is always a candidate, so folding that
// differs from the exact search's can cost speed but never drop a row.
class TrigramSearchIndex {
public:
    // `table` is the index, `source` the indexed table (its rows keyed by
    // `id`), `columns` the texts; all are names from the code.
    TrigramSearchIndex(const char *table, const char *source, std::vector<const char *> columns);

    const char *table() const { return m_table; }
    const char *source() const { return m_source; }
    const std::vector<const char *> &columns() const { return m_columns; }

    // The table naming the indexes a transaction holds (see hold).
    static const char *const kHolds;
    // The index's columns as its table names them, and the values of one
    // source row (`row` names it, e.g. "new") in that order; `wide` is set
    // when any text holds a character outside printable ASCII (or is a
    // blob), where the exact search's folding and the tokenizer's may differ.
    QString indexColumns() const;
    QString valuesOf(const QString &row) const;
    // The ids of source rows changed while the index was held.
    QString queueTable() const;

    // Holds the index inside the caller's transaction: a changed source row
    // then only queues its id, so a batch whose items each run under a
    // savepoint writes one index segment at its end rather than one at every
    // savepoint (and merges that often). An item rolled back takes its
    // queued id with it. Does nothing on a file without the index.
    void hold(SqlExecutor &db) const;
    // Writes the index rows of the queued ids from the source as it is now,
    // merges the index a small step, and ends the hold; a holding
    // transaction does this before it commits.
    void writeHeld(SqlExecutor &db) const;

    // Whether this file has the index (a file the open pass has not run on
    // has not).
    bool exists(const SqlReader &db) const;

    // The MATCH text that finds every candidate for this lower-cased,
    // trimmed needle, or none when the index cannot narrow it soundly
    // (shorter than a trigram, a space that may span two texts, non-ASCII).
    static std::optional<QString> matchFor(const QString &needle);

    // The match for the needle when the index both can and should narrow
    // it: fewer than `most` candidates, beyond which the plain scan is the
    // cheaper search. None too when the index is missing or unreadable,
    // which only costs the speed it would have bought.
    std::optional<QString> narrowingMatch(const SqlReader &db, const QString &needle, int most) const;

private:
    const char *m_table;
    const char *m_source;
    std::vector<const char *> m_columns;
};

} // namespace erp
