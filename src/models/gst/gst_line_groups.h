#pragma once

#include "models/gst/gst_filing_rules.h"

#include <QHash>

#include <memory>
#include <vector>

namespace erp {

// The lines of one list grouped by parent (bill or purchase id), each group
// in the list's order, with its sums, without copying a line: a period's
// registers look up tens of thousands of small groups.
class GstLineGroups {
public:
    GstLineGroups() = default;
    explicit GstLineGroups(GstLines lines);

    // The parent's lines in order (none for a parent without lines).
    GstLines of(qint64 parentId) const;
    // The sums of the parent's lines, taken in line order as
    // `GstFilingRules::taxTotals` takes them.
    GstTaxTotals totals(qint64 parentId) const;

private:
    struct Group {
        qsizetype first = 0;
        qsizetype end = 0;
        GstTaxTotals totals;
    };
    // The parent's group, made when `make` and missing; null when missing.
    Group *group(qint64 parentId, bool make);
    const Group *find(qint64 parentId) const;

    GstLines m_lines;
    // Positions in `m_lines`, parent by parent; shared by copies, as the
    // memo hands out copies.
    std::shared_ptr<const std::vector<qsizetype>> m_order = std::make_shared<std::vector<qsizetype>>();
    // Each parent's range of `m_order` and sums: by id from `m_lowest` when
    // the ids lie close together (a period's bills do), else hashed.
    std::shared_ptr<std::vector<Group>> m_dense;
    qint64 m_lowest = 0;
    QHash<qint64, Group> m_sparse;
};

} // namespace erp
