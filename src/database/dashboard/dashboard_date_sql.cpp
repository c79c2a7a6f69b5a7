#include "database/dashboard/dashboard_date_sql.h"

namespace erp {

// For these dates the first seven characters are the month. Every other
// stored text (a zone, a compact form, surrounding blanks, 24:00, an
// impossible day) is read by the lenient date parser instead; a partial index
// finds such rows at once.
QString DashboardDateSql::regularDate(const QString &column)
{
    const QString day = QStringLiteral("[1-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]");
    const QString minutes = day + QStringLiteral("[T ][0-2][0-9]:[0-5][0-9]");
    const QString seconds = minutes + QStringLiteral(":[0-5][0-9]");
    const QString year = QStringLiteral("CAST(substr(%1, 1, 4) AS INTEGER)").arg(column);
    const QString leap = QStringLiteral("((%1 % 4 = 0 AND %1 % 100 <> 0) OR %1 % 400 = 0)").arg(year);
    return QStringLiteral("((%1 GLOB '%2' OR %1 GLOB '%3' OR %1 GLOB '%4' OR %1 GLOB '%4.[0-9][0-9][0-9]' "
                          "OR %1 GLOB '%4.[0-9][0-9][0-9][0-9][0-9][0-9]') "
                          "AND substr(%1, 6, 2) BETWEEN '01' AND '12' "
                          "AND substr(%1, 9, 2) BETWEEN '01' AND CASE substr(%1, 6, 2) "
                          "WHEN '02' THEN CASE WHEN %5 THEN '29' ELSE '28' END "
                          "WHEN '04' THEN '30' WHEN '06' THEN '30' WHEN '09' THEN '30' WHEN '11' THEN '30' "
                          "ELSE '31' END "
                          "AND (length(%1) = 10 OR substr(%1, 12, 2) <= '23'))")
        .arg(column, day, minutes, seconds, leap);
}

QString DashboardDateSql::irregularDate(const QString &column)
{
    return QStringLiteral("NOT %1").arg(regularDate(column));
}

} // namespace erp
