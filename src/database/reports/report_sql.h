#pragma once

#include "database/sqlite/sql_reader.h"
#include "models/reports/report_filter.h"

#include <QByteArrayView>
#include <QString>
#include <QVariantList>

namespace erp {

// A condition of a report query and the values it binds, in order.
struct ReportClause {
    QString sql;
    QVariantList args;
};

// The report row rules as SQL over stored columns: each expression calls the
// rule's one C++ version (installed on the connection by `install`) for the
// values that need it and answers plain values directly, so a table of
// clean rows costs no function calls.
class ReportSql {
public:
    // Makes the rules callable on this connection; once per connection.
    static void install(const SqlReader &reader);

    // Whether a purchase's GST is input credit the shop claims
    // (`GstFilingRules::claimsInputCredit`), as SQL over its status, GST
    // total, supplier GSTIN and its lines' GST; needs install().
    static QString claimsInputCredit(const QString &status, const QString &gstTotal, const QString &gstin,
                                     const QString &linesGst);
    // A sale return line's cost of goods as a share of its kept cost (SQL
    // over the line `l` and its note `r`): the cost of goods of the stock
    // its bill issued of that product over what that stock cost; NULL for a
    // purchase return or a bill without such stock.
    static QString returnCostShare();

    // The lenient number and integer id of a column.
    static QString number(const QString &column);
    static QString id(const QString &column);
    // The calendar day ("yyyy-MM-dd") of a stored date in any form the
    // lenient date reader takes; NULL when it reads as none.
    static QString day(const QString &column);
    // The first day ("yyyy-MM-dd") of a stored "yyyy-MM" month; NULL for none.
    static QString monthDay(const QString &column);
    // The value as text with surrounding blanks removed.
    static QString trimmedText(const QString &column);
    // The value as `ReportRowRules::folded` gives it ("" for NULL).
    static QString folded(const QString &column);
    // Not cancelled (trimmed, any case); a missing status is active.
    static QString active(const QString &column);
    // The row's branch (the default branch when it has none) is the filter's.
    static ReportClause branch(const ReportFilter &filter, const QString &column);
    // The stored date falls in the filter's period; every row under "All".
    static ReportClause date(const ReportFilter &filter, const QString &column);
    // The "yyyy-MM" month's first day falls in the period.
    static ReportClause month(const ReportFilter &filter, const QString &column);
    // Only stored dates of the plain "yyyy-MM-dd..." form, within the
    // period by text; those an index on the column finds by range.
    static ReportClause regularDate(const ReportFilter &filter, const QString &column);
    // Every other stored date, read by the lenient date reader.
    static ReportClause irregularDate(const ReportFilter &filter, const QString &column);
    // The stored text is of the plain form `regularDate` takes (decided
    // without its dozen SQL calls, for scans that no index narrows).
    static bool plainDate(QByteArrayView text);
};

} // namespace erp
