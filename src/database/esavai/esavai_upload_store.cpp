/*
 * Builds the upload document of one bill in a fixed order: the row, its lines, then the payments
 * booked under its negative reference. A missing bill is a StateError, while receipts that do not
 * match the received amount raise SyncDependencyPending, so a partial bill is not returned.
 */
#include "database/esavai/esavai_upload_store.h"

#include "database/sqlite/sql_executor.h"
#include "database/sync/sync_dependency_pending.h"
#include "database/sync/sync_record_reader.h"
#include "utils/erp_error.h"

#include <QSet>

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

using Json = nlohmann::ordered_json;

Json EsavaiUploadStore::contents(const SqlReader &txn, qint64 billId)
{
    const QString bills = QStringLiteral("esavai_bills");
    const Rows found = SyncRecordReader::byId(txn, bills, billId);
    if (found.size() != 1)
        throw StateError(QStringLiteral("E-Sevai bill was deleted; review required"));
    Json result = SyncRecordReader::record(txn, bills, found.first());
    result["items"] =
        SyncRecordReader::children(txn, QStringLiteral("esavai_bill_items"), QStringLiteral("bill_id"), billId);
    // The receipts of bill 7 carry bill_id -1000000007.
    const Rows receipts = txn.rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE bill_id = ? ORDER BY id"),
                                       {-kReceiptOffset - billId});
    // A bill without a customer skips the check, since the edit store writes no receipt rows for
    // it.
    if (!found.first().value(QStringLiteral("customer_id")).isNull()) {
        // Compared as stored, with half a paisa of slack for the doubles.
        double sum = 0;
        for (const QVariantMap &receipt : receipts)
            sum += receipt.value(QStringLiteral("amount")).toDouble();
        const double received = found.first().value(QStringLiteral("received_amount")).toDouble();
        // Receipts of 60.00 and 39.99 against 100.00 received differ by 0.01, so the bill waits.
        if (std::fabs(sum - received) > 0.005)
            throw SyncDependencyPending(QStringLiteral("Waiting for complete E-Sevai receipt details to download"));
    }
    Json payments = Json::array();
    for (const QVariantMap &receipt : receipts)
        payments.push_back(SyncRecordReader::record(txn, QStringLiteral("customer_payments"), receipt));
    result["_payments"] = std::move(payments);
    return result;
}

} // namespace erp
