#pragma once

#include "database/sqlite/statement.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace erp {

// The rows of a table whose rowid is above `after` and at most `upTo`; the
// whole table by default. Spans one after another read the rows in the
// table's order, so parts read at once join up as one read would.
struct RowidSpan {
    // Ends a select of one table's rows; bindTo() fills its two values.
    static inline const QString kWhere = QStringLiteral(" WHERE rowid > ? AND rowid <= ?");

    qint64 after = std::numeric_limits<qint64>::min();
    qint64 upTo = std::numeric_limits<qint64>::max();

    void bindTo(Statement &statement) const
    {
        statement.bind(1, after);
        statement.bind(2, upTo);
    }
    // How many rows of a table whose largest rowid is `largest` it can hold,
    // bounded for a list's reservation.
    std::size_t capacityBelow(qint64 largest) const
    {
        const qint64 from = std::max<qint64>(after, 0), to = std::min(upTo, largest);
        return std::size_t(std::clamp<qint64>(to - from, 0, 1 << 22));
    }
    // `parts` spans one after another that hold every rowid, those up to
    // `largest` shared evenly.
    static std::vector<RowidSpan> of(qint64 largest, int parts)
    {
        std::vector<RowidSpan> spans;
        qint64 from = std::numeric_limits<qint64>::min();
        for (int part = 1; part < parts; ++part) {
            const qint64 to = std::max(from, largest / parts * part);
            spans.push_back({from, to});
            from = to;
        }
        spans.push_back({from, std::numeric_limits<qint64>::max()});
        return spans;
    }
};

} // namespace erp
