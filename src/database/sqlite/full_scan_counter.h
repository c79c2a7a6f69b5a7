#pragma once

#include "database/sqlite/sql_reader.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace erp {

// Counts the rows that full table scans step over on one connection while it
// lives, from the statements' own counters, so a test or benchmark can tell
// an index look-up from a read of the whole table. It also counts the
// statements the connection finishes meanwhile, and, when asked to, tallies
// them by their SQL text.
class FullScanCounter {
public:
    enum class Texts { off, tallied };
    explicit FullScanCounter(const SqlReader &reader, Texts texts = Texts::off);
    ~FullScanCounter();
    FullScanCounter(const FullScanCounter &) = delete;
    FullScanCounter &operator=(const FullScanCounter &) = delete;

    qint64 steps() const { return m_steps; }
    qint64 statements() const { return m_statements; }

    struct Tally {
        QByteArray sql;
        qint64 runs = 0;
        // Their time as SQLite measured it, in nanoseconds. Its clock ticks
        // in whole milliseconds: a sum over many runs estimates a text's
        // share, one run's figure does not.
        qint64 nanoseconds = 0;
    };
    // The statements by text, in the order each first ran (Texts::tallied).
    const QList<Tally> &tallies() const { return m_tallies; }

private:
    static int onProfile(unsigned, void *context, void *statement, void *);

    std::shared_ptr<detail::Connection> m_connection;
    qint64 m_steps = 0;
    qint64 m_statements = 0;
    bool m_texts = false;
    QList<Tally> m_tallies;
};

} // namespace erp
