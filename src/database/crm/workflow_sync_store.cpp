/*
 * Finds the next lead number from what is stored and converts between a sequence and its "LEAD-"
 * text. The SQL conditions and the C++ parser accept the same form, so they must be changed
 * together.
 */
#include "database/crm/workflow_sync_store.h"

#include "database/sqlite/sql_executor.h"
#include "utils/erp_error.h"
#include "utils/money.h"

namespace erp {

namespace {

// A matching number: "LEAD-" and digits only. Its digits without leading
// zeros, longest and then greatest first, give the largest N.
const QString kMatching =
    QStringLiteral("lead_number GLOB 'LEAD-[0-9]*' AND substr(lead_number, 6) NOT GLOB '*[^0-9]*'");
// SQL counts from 1, so position 6 is the first digit: LEAD-00042 gives '42'. Comparing length
// before text puts '10' above '9' without a cast.
const QString kDigits = QStringLiteral("ltrim(substr(lead_number, 6), '0')");
const QString kIndex = QStringLiteral("idx_crm_leads_number_sequence");

// SQLite rejects INDEXED BY for an index that does not exist, so the flag must reflect the
// database being read.
QString largestNumberQuery(bool indexed)
{
    // The planner prefers the range on the unique column, which still sorts
    // every number; the partial index answers with its last entry.
    return QStringLiteral("SELECT lead_number FROM crm_leads ") +
           (indexed ? QStringLiteral("INDEXED BY ") + kIndex + QLatin1Char(' ') : QString()) +
           QStringLiteral("WHERE ") + kMatching + QStringLiteral(" ORDER BY length(") + kDigits +
           QStringLiteral(") DESC, ") + kDigits + QStringLiteral(" DESC LIMIT 1");
}

} // namespace

qint64 WorkflowSyncStore::leadNumberSequence(const QString &leadNumber)
{
    // The size test rejects a bare "LEAD-", which has no digits.
    if (!leadNumber.startsWith(QLatin1String("LEAD-")) || leadNumber.size() < 6)
        return 0;
    const QStringView digits = QStringView(leadNumber).mid(5);
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        throw FormatError(QStringLiteral("Invalid radix-10 number (at character 1)\n") + digits.toString());
    return value;
}

qint64 WorkflowSyncStore::nextLeadSequence(const SqlReader &db)
{
    qint64 largest = Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM crm_leads")));
    // SQLite creates this table only once a table with AUTOINCREMENT exists.
    if (db.tableExists(QStringLiteral("sqlite_sequence"))) {
        largest = std::max(largest,
                           Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM sqlite_sequence "
                                                                   "WHERE name = 'crm_leads'"))));
    }
    const QString query = largestNumberQuery(db.indexExists(kIndex));
    largest = std::max(largest, leadNumberSequence(Lenient::toText(db.scalar(query))));
    // With a largest id of 12, a mark of 15 and LEAD-00040 stored, the result is 41.
    return largest + 1;
}

// Built from the same expressions as the query, because SQLite uses an expression index only when
// they match.
PartialIndex WorkflowSyncStore::numberIndex()
{
    return {kIndex, QStringLiteral("crm_leads"), QStringLiteral("length(") + kDigits + QStringLiteral("), ") + kDigits,
            kMatching};
}

QString WorkflowSyncStore::leadNumberFor(qint64 sequence)
{
    // Padding never shortens: 42 gives LEAD-00042 and 123456 gives LEAD-123456.
    return QStringLiteral("LEAD-") + QString::number(sequence).rightJustified(5, QLatin1Char('0'));
}

} // namespace erp
