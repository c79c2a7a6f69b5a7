#include "database/customers/customer_ledger_store.h"

#include "database/company/company_store.h"
#include "database/sqlite/database.h"
#include "database/sqlite/sql_text_function.h"
#include "models/company/company_identity.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_account_summary_financial_year.h"
#include "models/customers/customer_ledger.h"
#include "utils/all_branches.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QStringList>

#include <initializer_list>
#include <optional>

namespace erp {

namespace {

const char *const kBeforeYear = "erp_customer_row_before_year";

// The account rules' pseudo ids of the documents merged into a customer's bills.
constexpr qint64 kEsavaiIdOffset = 1000000000;
constexpr qint64 kDeveloperIdOffset = 2000000000;

// "YYYY-YY" of a year starting in April of `start`.
QString yearText(int start)
{
    return QStringLiteral("%1-%2").arg(start).arg((start + 1) % 100, 2, 10, QLatin1Char('0'));
}

bool digitsAt(QByteArrayView text, std::initializer_list<qsizetype> places)
{
    for (qsizetype i : places) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

int twoDigits(QByteArrayView text, qsizetype at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// The April start year of the financial year a date falls in, as
// CustomerAccountSummaryFinancialYear names it; none when it is no date.
// The forms the stores write (a day, or a local day and time) are read
// directly: this runs for every row of a customer.
std::optional<int> startYearOf(QByteArrayView text)
{
    const qsizetype size = text.size();
    if (size >= 10 && IsoDate::isPlainDay(text.first(10))) {
        bool local = size == 10;
        if ((size == 16 || size == 19 || size == 23) && (text[10] == 'T' || text[10] == ' ') && text[13] == ':' &&
            digitsAt(text, {11, 12, 14, 15}) && twoDigits(text, 11) < 24 && twoDigits(text, 14) < 60) {
            local = size == 16 || (text[16] == ':' && digitsAt(text, {17, 18}) && twoDigits(text, 17) < 60 &&
                                   (size == 19 || (text[19] == '.' && digitsAt(text, {20, 21, 22}))));
        }
        if (local) {
            const int year = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + twoDigits(text, 2);
            return twoDigits(text, 5) < 4 ? year - 1 : year;
        }
    }
    const QString named = CustomerAccountSummaryFinancialYear::fromDate(QVariant(QString::fromUtf8(text)));
    if (named.isEmpty())
        return std::nullopt;
    return named.section(QLatin1Char('-'), 0, 0).toInt();
}

// (year, stored financial year, date, preferred date): 1 when the row's
// financial year, as the account summary names it, is a proper year that
// starts before `year` starts. The preferred date, when it reads as a date,
// names the year on its own (money recorded on a bill is dated by its
// payment date, else by the bill date). A row whose year reads as no proper
// year belongs to no year of the ledger, so it is never carried either.
bool beforeYear(const QByteArrayView *utf8, int count)
{
    if (count < 4)
        return false;
    std::optional<int> rowStart = startYearOf(utf8[3]);
    if (!rowStart)
        rowStart = startYearOf(utf8[2]);
    if (!rowStart) {
        const QString stored = QString::fromUtf8(utf8[1]).trimmed();
        bool ok = false;
        const int start = stored.section(QLatin1Char('-'), 0, 0).toInt(&ok);
        if (!ok || stored != yearText(start))
            return false;
        rowStart = start;
    }
    const int start = CustomerLedger::financialYearStartDate(QString::fromUtf8(utf8[0])).left(4).toInt();
    return *rowStart < start;
}

// The column when the table has it, else NULL.
QString columnOrNull(const SqlReader &db, const QString &table, const QString &column)
{
    return db.columnSet(table).contains(column) ? SqlReader::quoteIdentifier(column) : QStringLiteral("NULL");
}

// The documents the account rules count as a customer's bills, in one shape:
// ref (the id receipts name), total, advance, received, branch, fy, day,
// paid_day, status. ?1 is the customer, ?3 the branch of software-desk sales.
QString documentsSql(const SqlReader &db)
{
    QStringList parts{
        QStringLiteral("SELECT id AS ref, grand_total AS total, advance_paid AS advance, received_amount AS received, "
                       "COALESCE(branch, 'Head Office') AS branch, financial_year AS fy, bill_date AS day, "
                       "payment_date AS paid_day, bill_status AS status FROM bills WHERE customer_id = ?1")};
    const QString esavai = QStringLiteral("esavai_bills");
    if (db.tableExists(esavai)) {
        const QString received = columnOrNull(db, esavai, QStringLiteral("received_amount"));
        parts.append(QStringLiteral("SELECT -(id + %1), grand_total, COALESCE(%2, 0.0), %2, "
                                    "COALESCE(%3, 'Head Office'), NULL, bill_date, %4, %5 "
                                    "FROM esavai_bills WHERE customer_id = ?1")
                         .arg(kEsavaiIdOffset)
                         .arg(received, columnOrNull(db, esavai, QStringLiteral("branch")),
                              columnOrNull(db, esavai, QStringLiteral("payment_date")),
                              columnOrNull(db, esavai, QStringLiteral("bill_status"))));
    }
    const QString developer = QStringLiteral("developer_sales");
    if (db.tableExists(developer)) {
        const QString received = columnOrNull(db, developer, QStringLiteral("received_amount"));
        parts.append(QStringLiteral("SELECT -(id + %1), amount, %2, %2, ?3, NULL, sale_date, %3, %4 "
                                    "FROM developer_sales WHERE customer_id = ?1")
                         .arg(kDeveloperIdOffset)
                         .arg(received, columnOrNull(db, developer, QStringLiteral("payment_date")),
                              columnOrNull(db, developer, QStringLiteral("sale_status"))));
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

} // namespace

double CustomerLedgerStore::getCarriedForward(qint64 customerId, const QString &branch, const QString &year) const
{
    const SqlReader &db = m_database;
    SqlTextFunction::installPredicate(db, kBeforeYear, 4, beforeYear);
    // Software-desk sales carry no branch of their own: the account lists
    // them under the first active branch.
    QString developerBranch;
    if (db.tableExists(QStringLiteral("developer_sales")))
        developerBranch = CompanyIdentity({}, CompanyStore(m_database).getCompanyBranches(true)).defaultBranch();

    // ?2 is the branch, NULL for all; ?4 the year.
    const QString inScope = QStringLiteral("(?2 IS NULL OR branch = ?2) AND %1(?4, fy, day, %2)");
    const QString before = inScope.arg(QLatin1String(kBeforeYear), QStringLiteral("NULL"));
    const QString recordedBefore = inScope.arg(QLatin1String(kBeforeYear), QStringLiteral("paid_day"));
    QString notes = QStringLiteral("SELECT 0.0 AS total_paise, 0.0 AS refund_paise, NULL AS branch, NULL AS fy, "
                                   "NULL AS day WHERE 0");
    if (db.tableExists(QStringLiteral("document_returns")))
        notes = QStringLiteral("SELECT total_paise, refund_paise, COALESCE(branch, 'Head Office') AS branch, "
                               "financial_year AS fy, return_date AS day FROM document_returns "
                               "WHERE kind = 'sale' AND +state = 'posted' "
                               "AND source_id IN (SELECT id FROM bills WHERE customer_id = ?1)");

    // Active documents, counted receipts (on account or on an active
    // document), money a document records beyond its receipts (receipts of
    // every year count against it), and the posted returns of the
    // customer's bills with their refunds.
    const QString sql =
        QStringLiteral(
            "WITH docs AS (%1), "
            "active AS MATERIALIZED (SELECT * FROM docs WHERE CAST(total AS REAL) > 0 "
            "AND UPPER(TRIM(COALESCE(status, ''))) <> 'CANCELLED'), "
            "counted AS MATERIALIZED (SELECT bill_id, CAST(amount AS REAL) AS amount, COALESCE(branch, 'Head Office') "
            "AS branch, "
            "financial_year AS fy, payment_date AS day FROM customer_payments WHERE customer_id = ?1 "
            "AND ABS(CAST(amount AS REAL)) > %2 AND (bill_id IS NULL OR bill_id IN (SELECT ref FROM active))), "
            "receipted AS (SELECT bill_id AS ref, SUM(amount) AS stored FROM counted "
            "WHERE bill_id IS NOT NULL GROUP BY bill_id), "
            "recorded AS (SELECT MAX(COALESCE(CAST(a.advance AS REAL), 0.0), COALESCE(CAST(a.received AS REAL), 0.0), "
            "COALESCE(r.stored, 0.0)) - COALESCE(r.stored, 0.0) AS amount, a.branch, a.fy, a.day, a.paid_day "
            "FROM active a LEFT JOIN receipted r ON r.ref = a.ref), "
            "notes AS (%3) "
            "SELECT (SELECT TOTAL(CAST(total AS REAL)) FROM active WHERE %4) "
            "- (SELECT TOTAL(amount) FROM counted WHERE %4) "
            "- (SELECT TOTAL(amount) FROM recorded WHERE %5) "
            "- (SELECT TOTAL(CAST(total_paise AS REAL)) FROM notes WHERE %4) / 100.0 "
            "+ (SELECT TOTAL(MAX(CAST(refund_paise AS REAL), 0.0)) FROM notes WHERE %4) / 100.0")
            .arg(documentsSql(db), QString::number(CustomerAccountSummary::kZeroReceipt), notes, before,
                 recordedBefore);
    const QVariant branchArg = AllBranches::is(branch) ? QVariant() : QVariant(branch);
    const QVariant carried = db.scalar(sql, {customerId, branchArg, developerBranch, year});
    return Money::roundPaise(carried.toDouble());
}

} // namespace erp
