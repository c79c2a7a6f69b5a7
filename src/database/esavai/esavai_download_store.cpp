#include "database/esavai/esavai_download_store.h"

#include "database/sqlite/sql_reader.h"
#include "utils/erp_error.h"

namespace erp {

namespace {
constexpr qint64 kOffset = 1000000000;
}

qint64 EsavaiDownloadStore::localLedger(const SqlReader &txn, qint64 serverReference, qint64 localCustomerId)
{
    if (serverReference < -1999999999 || serverReference > -1000000001)
        throw StateError(QStringLiteral("Unsupported internal bill reference requires review"));
    if (!txn.tableExists(QStringLiteral("esavai_download_map")))
        throw StateError(QStringLiteral("Waiting for proven E-Sevai bill mapping"));
    const qint64 serverBillId = -serverReference - kOffset;
    const Rows rows = txn.rawQuery(QStringLiteral("SELECT b.id, b.customer_id FROM esavai_download_map m "
                                                  "JOIN esavai_bills b ON b.id = m.local_id WHERE m.server_id = ?"),
                                   {serverBillId});
    if (rows.size() != 1 || rows.first().value(QStringLiteral("customer_id")).isNull() ||
        rows.first().value(QStringLiteral("customer_id")).toLongLong() != localCustomerId) {
        throw StateError(QStringLiteral("Waiting for proven E-Sevai bill/customer mapping"));
    }
    return -rows.first().value(QStringLiteral("id")).toLongLong() - kOffset;
}

} // namespace erp
