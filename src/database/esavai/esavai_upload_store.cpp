#include "database/esavai/esavai_upload_store.h"

#include "database/sqlite/sql_executor.h"
#include "database/sync/sync_dependency_pending.h"
#include "database/sync/sync_record_reader.h"
#include "utils/erp_error.h"

#include <QSet>

#include <cmath>

namespace erp {

using Json = nlohmann::ordered_json;

namespace {

const char *const kSilent = "(SELECT applying_download FROM offline_sync_meta WHERE id=1)=0";
const char *const kReceipt = "BETWEEN -1999999999 AND -1000000001";

// Back to pending after a local change; a row a person must look at keeps
// its status and only counts the change.
QString repend(const QString &billId)
{
    return QStringLiteral("UPDATE offline_sync_queue SET revision = revision + 1, "
                          "status = CASE WHEN status IN ('review','conflict') THEN status ELSE 'pending' END "
                          "WHERE entity = 'esavai' AND local_id = ") +
           billId + QLatin1Char(';');
}

struct Trigger {
    const char *name;
    const char *table;
    const char *event;
    QString when;
    QString body;
};

} // namespace

void EsavaiUploadStore::ensureSchema(SqlExecutor &db)
{
    for (const char *table :
         {"esavai_bills", "esavai_bill_items", "customer_payments", "offline_sync_meta", "offline_sync_queue"}) {
        if (!db.tableExists(QLatin1String(table)))
            return;
    }
    if (!db.columnSet(QStringLiteral("offline_sync_meta")).contains(QStringLiteral("applying_download")))
        return;

    const QString receiptBill = QStringLiteral("(-%1.bill_id - 1000000000)");
    const QString isReceipt = QStringLiteral(" AND %1.bill_id ") + QLatin1String(kReceipt);
    const QList<Trigger> triggers = {
        {"live_esavai_insert",
         "esavai_bills",
         "INSERT",
         {},
         QStringLiteral("INSERT INTO offline_sync_queue(entity, local_id, baseline) VALUES('esavai', NEW.id, 0);")},
        {"live_esavai_update", "esavai_bills", "UPDATE", {}, repend(QStringLiteral("NEW.id"))},
        {"live_esavai_delete",
         "esavai_bills",
         "DELETE",
         {},
         QStringLiteral("UPDATE offline_sync_queue SET revision = revision + 1, status = 'review' "
                        "WHERE entity = 'esavai' AND local_id = OLD.id;")},
        {"live_esavai_items_insert", "esavai_bill_items", "INSERT", {}, repend(QStringLiteral("NEW.bill_id"))},
        {"live_esavai_items_update", "esavai_bill_items", "UPDATE", {}, repend(QStringLiteral("NEW.bill_id"))},
        {"live_esavai_items_delete", "esavai_bill_items", "DELETE", {}, repend(QStringLiteral("OLD.bill_id"))},
        {"live_esavai_receipts_insert", "customer_payments", "INSERT", isReceipt.arg(QStringLiteral("NEW")),
         repend(receiptBill.arg(QStringLiteral("NEW")))},
        {"live_esavai_receipts_update", "customer_payments", "UPDATE", isReceipt.arg(QStringLiteral("NEW")),
         repend(receiptBill.arg(QStringLiteral("NEW")))},
        {"live_esavai_receipts_delete", "customer_payments", "DELETE", isReceipt.arg(QStringLiteral("OLD")),
         repend(receiptBill.arg(QStringLiteral("OLD")))},
    };
    QSet<QString> existing;
    for (const QVariantMap &row : db.rawQuery(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'live_esavai_%'")))
        existing.insert(row.value(QStringLiteral("name")).toString());
    for (const Trigger &trigger : triggers) {
        if (existing.contains(QLatin1String(trigger.name)))
            continue;
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 FOR EACH ROW WHEN %4%5 BEGIN %6 END")
                       .arg(QLatin1String(trigger.name), QLatin1String(trigger.event), QLatin1String(trigger.table),
                            QLatin1String(kSilent), trigger.when, trigger.body));
    }
}

Json EsavaiUploadStore::contents(const SqlReader &txn, qint64 billId)
{
    const QString bills = QStringLiteral("esavai_bills");
    const Rows found = SyncRecordReader::byId(txn, bills, billId);
    if (found.size() != 1)
        throw StateError(QStringLiteral("E-Sevai bill was deleted; review required"));
    Json result = SyncRecordReader::record(txn, bills, found.first());
    result["items"] =
        SyncRecordReader::children(txn, QStringLiteral("esavai_bill_items"), QStringLiteral("bill_id"), billId);
    const Rows receipts = txn.rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE bill_id = ? ORDER BY id"),
                                       {-kReceiptOffset - billId});
    if (!found.first().value(QStringLiteral("customer_id")).isNull()) {
        // Compared as stored, with half a paisa of slack for the doubles.
        double sum = 0;
        for (const QVariantMap &receipt : receipts)
            sum += receipt.value(QStringLiteral("amount")).toDouble();
        const double received = found.first().value(QStringLiteral("received_amount")).toDouble();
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
