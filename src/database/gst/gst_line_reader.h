#pragma once

#include "models/gst/gst_filing_rows.h"

#include <QString>
#include <QVariantList>

#include <vector>

namespace erp {

class SqlReader;

// Reads bill or purchase lines as the GST filing works on them: each amount
// by the lenient number rule, the HSN/SAC trimmed, the product's name only
// where `GstFilingRules::mayNameLine` says a message may show it. Shared by
// the filing's plain read and the kept figures' writer, so both take a line
// the same way.
class GstLineReader {
public:
    struct Read {
        GstLines lines;
        // Each line's own id, in the same order.
        std::vector<qint64> ids;
    };

    // The lines of `table` (parent column `parentColumn`) that `where` selects,
    // in the order SQLite hands them over.
    static Read read(const SqlReader &reader, const QString &table, const QString &parentColumn, const QString &where,
                     const QVariantList &args);
    // The lines by line id (as stable as the read's order).
    static GstLines byLineId(Read read);
};

} // namespace erp
