#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace erp {

// The pages a write-ahead log holds for its database, read from the log's
// bytes as SQLite reads them when it recovers the log: the frames of the
// log's present generation (its header's salts) whose checksums chain on
// unbroken from the header, up to the last commit among them. A main file
// that a checkpoint has not yet filled (or could not: a full disk) relies on
// exactly these pages.
class WalLogPages {
public:
    qint64 pageSize = 0;
    // The database's size in pages as of the last commit.
    qint64 committedPages = 0;
    // held[p] for each page p (1-based; held[0] unused) that a committed frame holds.
    std::vector<bool> held;

    // Whether every page from `first` to `last` is held (true when the range is empty).
    bool holdsAll(qint64 first, qint64 last) const;

    // None for a missing or empty log, one that is not a log, or one without a commit.
    static std::optional<WalLogPages> of(const QString &logPath);
};

} // namespace erp
