#include "database/sync/serial_inventory_store.h"

#include "database/accounts/money_ledger.h"

#include "database/schema/core_schema.h"
#include "database/sqlite/database.h"
#include "database/sync/serial_inventory_apply.h"
#include "database/sync/serial_inventory_proofs.h"
#include "utils/erp_error.h"

namespace erp {

namespace {

using Json = nlohmann::ordered_json;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

bool current(const SerialInventoryStore::StillCurrent &stillCurrent)
{
    return !stillCurrent || stillCurrent();
}

std::optional<qint64> integerOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}

// The snapshot's server product id; anything but a positive integer ends the
// whole page, since there is no product to record it against.
qint64 serverProductOf(const Json &snapshot)
{
    if (!snapshot.is_object())
        throw StateError(QStringLiteral("Invalid serial snapshot"));
    const auto it = snapshot.find("product_id");
    const auto id = it == snapshot.end() ? std::nullopt : integerOf(*it);
    if (!id || *id < 1)
        throw StateError(QStringLiteral("Invalid serial snapshot"));
    return *id;
}

// What an issue says after "Serial inventory: ": a rule's failure with its
// kind, SQLite's own message for a database failure.
QString issueText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError &error) {
        return error.message();
    } catch (const ErpError &error) {
        return error.toString();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

void SerialInventoryStore::ensureSchema(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS serial_inventory_state ("
                              "server_product_id INTEGER PRIMARY KEY, "
                              "local_product_id INTEGER NOT NULL UNIQUE, "
                              "product_version TEXT NOT NULL, "
                              "source_version TEXT NOT NULL, "
                              "download_proof TEXT NOT NULL, "
                              "local_hash TEXT NOT NULL, "
                              "stock INTEGER NOT NULL, "
                              "movement_cursor INTEGER)"));
    if (!db.tableColumns(key("serial_inventory_state")).contains(key("movement_cursor")))
        CoreSchema::addColumnIfMissing(db, key("serial_inventory_state"), key("movement_cursor"), key("INTEGER"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS serial_inventory_links ("
                              "server_serial_id INTEGER PRIMARY KEY, "
                              "local_serial_id INTEGER NOT NULL UNIQUE, "
                              "server_product_id INTEGER NOT NULL, "
                              "local_product_id INTEGER NOT NULL, "
                              "source_version TEXT NOT NULL, "
                              "download_proof TEXT NOT NULL)"));
    // The movement proof reads a product's movements after a cursor.
    if (db.tableExists(key("stock_history"))) {
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_stock_history_product_id "
                                  "ON stock_history(product_id, id)"));
    }
}

int SerialInventoryStore::checkPage(Database &db, const nlohmann::ordered_json &page, const QString &address,
                                    qint64 localUserId, qint64 serverUserId)
{
    const auto foreign = [] {
        return StateError(QStringLiteral("Serial inventory belongs to another company/device/user"));
    };
    if (!page.is_object())
        throw foreign();
    const auto field = [&](const char *name) -> const Json & {
        static const Json missing;
        const auto it = page.find(name);
        return it == page.end() ? missing : *it;
    };
    const auto protocol = integerOf(field("protocol"));
    const auto next = integerOf(field("next_id"));
    const auto upper = integerOf(field("upper_id"));
    const auto pageUser = integerOf(field("server_user_id"));
    const Json &items = field("items");
    if (!protocol || *protocol < 1 || *protocol > 3 || field("entity") != "serial-inventory" || !items.is_array() ||
        items.size() > 100 || !next || !upper || !field("complete").is_boolean() || *next < 0 || *upper < *next ||
        !field("device_id").is_string() || pageUser != serverUserId || address.isEmpty())
        throw foreign();
    const Rows meta = db.rawQuery(QStringLiteral("SELECT * FROM offline_sync_meta WHERE id = 1"));
    if (meta.size() != 1)
        throw foreign();
    const Row &row = meta.first();
    if (row.value(key("endpoint")).toString() != address ||
        row.value(key("download_user")).toLongLong() != serverUserId ||
        row.value(key("download_local_user")).toLongLong() != localUserId ||
        row.value(key("device_id")).toString() != QString::fromStdString(field("device_id").get<std::string>()))
        throw foreign();
    db.transaction(MoneyLedger::settledAfter([](Transaction &txn) { ensureSchema(txn); }));
    return static_cast<int>(*protocol);
}

bool SerialInventoryStore::applySnapshot(Database &db, int protocol, const nlohmann::ordered_json &snapshot,
                                         const StillCurrent &stillCurrent, const QString &address, qint64 localUserId,
                                         qint64 serverUserId)
{
    if (!current(stillCurrent))
        return false;
    const qint64 serverProduct = serverProductOf(snapshot);
    const SerialInventoryBinding binding{address, localUserId, serverUserId};
    std::exception_ptr failure;
    bool stopped = false;
    try {
        const SerialSnapshot checked = SerialInventoryApply::check(snapshot, serverProduct, protocol);
        db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
            if (!current(stillCurrent)) {
                stopped = true;
                return;
            }
            SerialInventoryApply::write(txn, checked, binding);
        }));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        recordFailure(db, serverProduct, issueText(failure));
    return !stopped;
}

void SerialInventoryStore::apply(Database &db, const nlohmann::ordered_json &page, const StillCurrent &stillCurrent,
                                 const QString &address, qint64 localUserId, qint64 serverUserId)
{
    if (!current(stillCurrent))
        return;
    const int protocol = checkPage(db, page, address, localUserId, serverUserId);
    for (const Json &snapshot : page.at("items")) {
        if (!applySnapshot(db, protocol, snapshot, stillCurrent, address, localUserId, serverUserId))
            return;
    }
}

void SerialInventoryStore::recordFailure(Database &db, qint64 serverProductId, const QString &failure)
{
    db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const Rows issues = txn.rawQuery(QStringLiteral("SELECT message FROM offline_download_issues "
                                                        "WHERE entity = 'product' AND server_id = ?"),
                                         {serverProductId});
        for (const Row &issue : issues) {
            if (!SerialInventoryProofs::_serialIssue(issue.value(key("message"))))
                return;
        }
        txn.execute(QStringLiteral("INSERT OR REPLACE INTO offline_download_issues (entity, server_id, message) "
                                   "VALUES ('product', ?, ?)"),
                    {serverProductId, QStringLiteral("Serial inventory: ") + failure});
    }));
}

} // namespace erp
