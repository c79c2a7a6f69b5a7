#include "database/crm/workflow_sync_store.h"

#include "database/sqlite/sql_reader.h"
#include "utils/erp_error.h"
#include "utils/money.h"

namespace erp {

namespace {

// Digits of a matching number without its leading zeros; the longest (and
// then the greatest) is the largest N. The GLOB ranges run on the unique
// index of lead_number, so no table row is read.
const QString kLargestNumber = QStringLiteral(
    "SELECT lead_number FROM crm_leads "
    "WHERE lead_number GLOB 'LEAD-[0-9]*' AND substr(lead_number, 6) NOT GLOB '*[^0-9]*' "
    "ORDER BY length(ltrim(substr(lead_number, 6), '0')) DESC, ltrim(substr(lead_number, 6), '0') DESC LIMIT 1");

} // namespace

qint64 WorkflowSyncStore::leadNumberSequence(const QString &leadNumber)
{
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
    if (db.tableExists(QStringLiteral("sqlite_sequence"))) {
        largest = std::max(largest,
                           Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM sqlite_sequence "
                                                                   "WHERE name = 'crm_leads'"))));
    }
    largest = std::max(largest, leadNumberSequence(Lenient::toText(db.scalar(kLargestNumber))));
    return largest + 1;
}

QString WorkflowSyncStore::leadNumberFor(qint64 sequence)
{
    return QStringLiteral("LEAD-") + QString::number(sequence).rightJustified(5, QLatin1Char('0'));
}

} // namespace erp
