/*
 * Takes one page of serial snapshots, proves that it belongs to the signed-in company, device and
 * user, and hands its snapshots one by one to SerialInventoryApply. checkPage comes first because
 * it yields the protocol number that the check of each snapshot needs. A failure while a product
 * is checked or written is caught, and its message is stored by recordFailure in a second
 * transaction, so the next product still gets its turn. Errors from checkPage and serverProductOf
 * are not caught here and end the page.
 */
#include "database/sync/serial_inventory_store.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/database.h"
#include "database/sync/serial_inventory_apply.h"
#include "database/sync/serial_inventory_proofs.h"
#include "utils/erp_error.h"

#include <nlohmann/json.hpp>

namespace erp {

namespace {

using Json = nlohmann::ordered_json;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// An empty callback counts as still current; calling an empty std::function would throw
// std::bad_function_call.
bool current(const SerialInventoryStore::StillCurrent &stillCurrent)
{
    return !stillCurrent || stillCurrent();
}

// Looks at the JSON type without converting: 5 passes, while 5.0, "5", true and null all give
// nullopt.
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
    // An absent product_id and one of the wrong type both end as nullopt, so {}, {"product_id":
    // "7"} and {"product_id": 0} fail with the same sentence.
    const auto id = it == snapshot.end() ? std::nullopt : integerOf(*it);
    if (!id || *id < 1)
        throw StateError(QStringLiteral("Invalid serial snapshot"));
    return *id;
}

// What an issue says after "Serial inventory: ": a rule's failure with its
// kind, SQLite's own message for a database failure.
QString issueText(const std::exception_ptr &failure)
{
    // Rethrowing lets the handlers sort the failure by type. The first match wins, so the general
    // std::exception handler stands last; a failure that matches none of the three leaves this
    // function again.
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

int SerialInventoryStore::checkPage(Database &db, const nlohmann::ordered_json &page, const QString &address,
                                    qint64 localUserId, qint64 serverUserId)
{
    const auto foreign = [] {
        return StateError(QStringLiteral("Serial inventory belongs to another company/device/user"));
    };
    if (!page.is_object())
        throw foreign();
    // Answers a shared null for an absent key, so the type tests below reject it like any other
    // wrong value. The null is static because the lambda returns a reference that outlives the
    // call.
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
    // The optionals are tested before they are dereferenced, so the order of these conditions
    // matters. A page of 100 items passes and one of 101 fails; next_id 40 with upper_id 40
    // passes, 41 with 40 does not. An absent server_user_id is an empty optional and equals no
    // serverUserId.
    if (!protocol || *protocol < 1 || *protocol > 3 || field("entity") != "serial-inventory" || !items.is_array() ||
        items.size() > 100 || !next || !upper || !field("complete").is_boolean() || *next < 0 || *upper < *next ||
        !field("device_id").is_string() || pageUser != serverUserId || address.isEmpty())
        throw foreign();
    const Rows meta = db.rawQuery(QStringLiteral("SELECT * FROM offline_sync_meta WHERE id = 1"));
    if (meta.size() != 1)
        throw foreign();
    const Row &row = meta.first();
    // The page itself names no local user or address, so those two are compared with the stored
    // binding alone. Reading device_id as a string cannot throw here, as its type was tested
    // above.
    if (row.value(key("endpoint")).toString() != address ||
        row.value(key("download_user")).toLongLong() != serverUserId ||
        row.value(key("download_local_user")).toLongLong() != localUserId ||
        row.value(key("device_id")).toString() != QString::fromStdString(field("device_id").get<std::string>()))
        throw foreign();
    return static_cast<int>(*protocol);
}

bool SerialInventoryStore::applySnapshot(Database &db, int protocol, const nlohmann::ordered_json &snapshot,
                                         const StillCurrent &stillCurrent, const QString &address, qint64 localUserId,
                                         qint64 serverUserId)
{
    if (!current(stillCurrent))
        return false;
    // Stays outside the try block: without a valid product id there is nothing to file an issue
    // under, so this error has to reach the caller.
    const qint64 serverProduct = serverProductOf(snapshot);
    const SerialInventoryBinding binding{address, localUserId, serverUserId};
    std::exception_ptr failure;
    bool stopped = false;
    try {
        const SerialSnapshot checked = SerialInventoryApply::check(snapshot, serverProduct, protocol);
        db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
            // Asked a second time because the answer may have changed since the first check. The
            // flag carries the stop out of the lambda, which returns no value of its own.
            if (!current(stillCurrent)) {
                stopped = true;
                return;
            }
            SerialInventoryApply::write(txn, checked, binding);
        }));
    } catch (...) {
        // Only kept here and recorded below, after the product's transaction has been left,
        // because recordFailure opens a transaction itself.
        failure = std::current_exception();
    }
    if (failure)
        recordFailure(db, serverProduct, issueText(failure));
    // A recorded failure also answers true, so apply goes on to the next product; false means
    // stopped and nothing else.
    return !stopped;
}

void SerialInventoryStore::apply(Database &db, const nlohmann::ordered_json &page, const StillCurrent &stillCurrent,
                                 const QString &address, qint64 localUserId, qint64 serverUserId)
{
    if (!current(stillCurrent))
        return;
    const int protocol = checkPage(db, page, address, localUserId, serverUserId);
    // checkPage has already proved that items is an array, so at() finds it. Leaving the loop
    // early undoes no earlier product, as each had its own transaction.
    for (const Json &snapshot : page.at("items")) {
        if (!applySnapshot(db, protocol, snapshot, stillCurrent, address, localUserId, serverUserId))
            return;
    }
}

void SerialInventoryStore::recordFailure(Database &db, qint64 serverProductId, const QString &failure)
{
    // Reading the present issues and writing the new one share a transaction, so the decision
    // rests on the state that is then changed. With no issue on file the loop does nothing and the
    // insert follows. The id is the server's product id, not the local one.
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
