#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <optional>

namespace erp {

class Database;
class SqlReader;

// What the download stores share: the binding of a page to this server
// address, device and the users downloads were bound to, the value checks
// of server ids and proofs, and the download issue of one item.
class DownloadBinding {
public:
    // The page names this device and server user, and the outbox is bound to
    // this address and to both users. Page-specific rules are the caller's.
    static bool holds(const SqlReader &db, const nlohmann::ordered_json &page, const QString &address,
                      qint64 serverUserId, qint64 localUserId);

    // A JSON integer, or a real with no fraction (12.0 is 12).
    static std::optional<qint64> integerOf(const nlohmann::ordered_json &value);
    // 64 lower-case hexadecimal characters.
    static bool isHex64(const nlohmann::ordered_json &value);
    // The value under `key`, null when the object lacks it.
    static nlohmann::ordered_json at(const nlohmann::ordered_json &object, const char *key);

    // The text an item's failure is recorded with: the kind and sentence,
    // or SQLite's own message for a database failure.
    static QString issueText(const std::exception_ptr &error);
    // Replaces the item's download issue, in a transaction of its own.
    static void recordIssue(Database &db, const QString &entity, qint64 serverId, const QString &message);
};

} // namespace erp
