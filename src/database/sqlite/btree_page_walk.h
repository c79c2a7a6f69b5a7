#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace erp {

// The pages a closed database file's b-trees use, read straight from the
// file's bytes: each tree from its root down, every cell's overflow chain
// included. Only the page numbers are read, so the walk costs a fraction of
// SQLite's own page walk (which decodes every cell for its statistics); the
// trees' contents stay for SQLite's checks to judge. Valid only while the file
// holds every committed page (no write-ahead log beside it).
class BtreePageWalk {
public:
    // used[p] is true for each page p (1-based; used[0] unused) of the trees
    // rooted at `roots`. Nothing on anything out of place: a file that is not
    // whole pages of the size its header names, a page outside the file, a
    // page met twice, a page that is no b-tree page, a cell outside its page
    // or an overflow chain that ends early or runs on.
    static std::optional<std::vector<bool>> pagesOf(const QString &path, const QList<qint64> &roots);
};

} // namespace erp
