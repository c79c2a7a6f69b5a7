/*
 * Checks that a downloaded page belongs to the account and device this database is bound to, and
 * turns failures into recorded text. The check compares the page and the caller's values with the
 * single settings row, reading the page through helpers that answer null or nothing for a missing
 * or wrong field, so that a malformed page fails the comparison instead of throwing.
 */
#include "database/sync/download_binding.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"
#include "database/sync/download_value.h"
#include "utils/erp_error.h"

#include <nlohmann/json.hpp>

namespace erp {

using Json = nlohmann::ordered_json;

bool DownloadBinding::holds(const SqlReader &db, const Json &page, const QString &address, qint64 serverUserId,
                            qint64 localUserId)
{
    if (address.isEmpty() || !page.is_object())
        return false;
    const Rows meta = db.rawQuery(QStringLiteral("SELECT endpoint, device_id, download_user, download_local_user "
                                                 "FROM offline_sync_meta WHERE id = 1"));
    if (meta.isEmpty())
        return false;
    const QVariantMap &row = meta.first();
    const Json device = at(page, "device_id");
    return row.value(QStringLiteral("endpoint")).toString() == address &&
           row.value(QStringLiteral("download_user")).toLongLong() == serverUserId &&
           row.value(QStringLiteral("download_local_user")).toLongLong() == localUserId &&
           integerOf(at(page, "server_user_id")) == serverUserId && device.is_string() &&
           QString::fromStdString(device.get<std::string>()) == row.value(QStringLiteral("device_id")).toString();
}

std::optional<qint64> DownloadBinding::integerOf(const Json &value)
{
    // The type test comes first, so the text "12" gives no value.
    return value.is_number() ? DownloadValue::integer(DownloadValue::fromJson(value)) : std::nullopt;
}

bool DownloadBinding::isHex64(const Json &value)
{
    return value.is_string() && DownloadValue::isHex64(DownloadValue::fromJson(value));
}

Json DownloadBinding::at(const Json &object, const char *key)
{
    if (!object.is_object())
        return Json();
    const auto found = object.find(key);
    return found == object.end() ? Json() : *found;
}

// `error` must hold an exception. The handlers are tried in order, so a database failure gives its
// bare message before the wider types are tried; something not derived from std::exception passes
// on to the caller.
QString DownloadBinding::issueText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &failure) {
        return failure.message();
    } catch (const ErpError &failure) {
        return failure.toString();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
}

void DownloadBinding::recordIssue(Database &db, const QString &entity, qint64 serverId, const QString &message)
{
    db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        txn.rawUpdate(QStringLiteral("INSERT OR REPLACE INTO offline_download_issues (entity, server_id, message) "
                                     "VALUES (?, ?, ?)"),
                      {entity, serverId, message});
    }));
}

} // namespace erp
