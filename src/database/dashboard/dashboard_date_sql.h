#pragma once

#include <QString>

namespace erp {

// The SQL conditions that split stored date texts into those a month query
// can take by their first seven characters and those the lenient date parser
// must read. The dashboard's queries and its partial indexes share them.
class DashboardDateSql {
public:
    // True for "yyyy-MM-dd", alone or followed by a local time "THH:mm",
    // ":ss", ".zzz" or ".zzzzzz" (or a blank for the T), with a real calendar
    // day and an hour below 24.
    static QString regularDate(const QString &column);
    static QString irregularDate(const QString &column);
};

} // namespace erp
