/*
 * Ties local sale and purchase lines to their server lines and gives a tie back only while both
 * sides still stand as recorded. Remembering a line checks the identity, hashes the line as stored
 * and inserts one pair with the parent's version and download proof. Resolving reads the sync
 * metadata, the pair, the parent's queue row, the download issues and the line again, and throws
 * at the first thing that differs. Both paths use the same canonical hash, so a change to it makes
 * every pair already stored look moved. Everything runs in the caller's transaction.
 */
#include "database/sync/offline_document_item_store.h"

#include "database/sqlite/transaction.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

using Json = nlohmann::ordered_json;

// Gives equal numbers one text, whatever type they were stored in. NaN and infinity have no such
// text and are refused.
QString numberText(double value)
{
    if (!std::isfinite(value))
        throw ArgumentError(QStringLiteral("A hashed number is not finite"));
    // A whole value loses its decimal part, so 5.0 gives "5", the same text as the integer 5.
    if (value == std::trunc(value)) {
        // The bound stays just under the qint64 maximum of about 9.22e18; a cast beyond that range
        // would be undefined. The cast also turns -0.0 into "0".
        if (std::fabs(value) < 9.2e18)
            return QString::number(static_cast<qint64>(value));
        // Larger whole values are written out in full without an exponent: 1e19 becomes
        // "10000000000000000000".
        return QString::number(value, 'f', 0);
    }
    // Values under one millionth use exponent form, while 0.000001 itself still goes to the plain
    // decimal form below.
    if (std::fabs(value) < 0.000001) {
        // "1.5e-07" becomes "1.5e-7".
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        // Drops the zeros that pad the exponent but keeps its last digit: "e-07" becomes "e-7",
        // and "e-10" stays as it is because its zero is not a leading one.
        static const QRegularExpression exponent(QStringLiteral("e([+-])0*(\\d)"));
        text.replace(exponent, QStringLiteral("e\\1\\2"));
        return text.replace(QStringLiteral("e+"), QStringLiteral("e"));
    }
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// Recurses through objects only. A list is returned untouched, so numbers and key order inside it
// are not normalised; booleans, texts and nulls also pass through.
Json canonical(const Json &value)
{
    if (value.is_object()) {
        // Pointers spare a deep copy of each member while sorting; they hold because value
        // outlives this call.
        QList<std::pair<QString, const Json *>> members;
        for (auto it = value.begin(); it != value.end(); ++it)
            members.append({QString::fromStdString(it.key()), &it.value()});
        // QString orders by UTF-16 code units, not UTF-8 bytes or locale.
        std::sort(members.begin(), members.end(),
                  [](const auto &left, const auto &right) { return left.first < right.first; });
        // An ordered_json object keeps insertion order, so filling it in sorted order is what
        // fixes the order of the hashed text.
        Json out = Json::object();
        for (const auto &[key, member] : members)
            out[key.toStdString()] = canonical(*member);
        return out;
    }
    // is_number_integer is also true for unsigned values. They are read as quint64, since one
    // above the qint64 maximum would otherwise come out negative.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? std::to_string(value.get<quint64>()) : std::to_string(value.get<qint64>());
    if (value.is_number_float())
        return numberText(value.get<double>()).toStdString();
    return value;
}

// Only lowercase digits pass, so the same digest in capitals is refused.
bool isHex64(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(text).hasMatch();
}

// Gate for both remember overloads: nothing is inserted unless every id is positive, version and
// proof are 64 hex digits and the entity is known.
void requireIdentity(const QString &entity, qint64 itemLocalId, const QVariant &itemServerId, qint64 parentLocalId,
                     qint64 parentServerId, const QString &proof, const QString &version)
{
    // The type is tested before the value because toLongLong would also turn the text "12" into
    // 12.
    const bool integer =
        itemServerId.metaType().id() == QMetaType::LongLong || itemServerId.metaType().id() == QMetaType::Int;
    const bool entityKnown = entity == QStringLiteral("sale") || entity == QStringLiteral("purchase");
    if (!integer || itemServerId.toLongLong() <= 0 || parentLocalId <= 0 || itemLocalId <= 0 || parentServerId <= 0 ||
        !isHex64(version) || !isHex64(proof) || !entityKnown) {
        throw StateError(QStringLiteral("Invalid server document item identity"));
    }
}

// The line must carry its columns exactly as stored. resolve hashes a fresh SELECT * of the same
// line, so a missing or altered column here would later read as a changed line.
void record(Transaction &txn, const QString &entity, const Row &storedLine, qint64 itemLocalId,
            const QVariant &itemServerId, qint64 parentLocalId, qint64 parentServerId, const QString &proof,
            const QString &version)
{
    txn.rawInsert(QStringLiteral("INSERT INTO offline_document_items (entity, parent_local_id, item_local_id, "
                                 "parent_server_id, item_server_id, source_version, download_proof, local_hash) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {entity, parentLocalId, itemLocalId, parentServerId, itemServerId.toLongLong(), version, proof,
                   OfflineDocumentItemStore::hash(storedLine)});
}

} // namespace

// Only the outermost "id" is dropped; an "id" in a nested object still counts towards the hash.
QString OfflineDocumentItemStore::hash(const nlohmann::ordered_json &object)
{
    Json copy = object;
    // Erasing by key throws on anything but an object, hence the test.
    if (copy.is_object())
        copy.erase("id");
    return JsonWriter::sha256Hex(canonical(copy));
}

// Goes through JsonWriter::value first, so rows and JSON objects meet in the same canonical form.
QString OfflineDocumentItemStore::hash(const Row &row)
{
    Row copy = row;
    copy.remove(QStringLiteral("id"));
    return JsonWriter::sha256Hex(canonical(JsonWriter::value(copy)));
}

// Extra columns of the candidate do not matter. With expected {qty: 5} and candidate {qty: 5.0,
// note: "x"}, only qty is compared and both sides hash "5", so they match. An "id" in expected has
// no effect, as hash drops it.
bool OfflineDocumentItemStore::matchesFields(const Row &candidate, const Row &expected)
{
    Row restricted;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        restricted.insert(it.key(), candidate.value(it.key()));
    return hash(restricted) == hash(expected);
}

// Anything but "sale" maps to the purchase table, so callers must check the entity first, as
// requireIdentity and resolve do.
QString OfflineDocumentItemStore::lineTable(const QString &entity)
{
    return entity == QStringLiteral("sale") ? QStringLiteral("bill_items") : QStringLiteral("purchase_items");
}

QString OfflineDocumentItemStore::parentColumn(const QString &entity)
{
    return entity == QStringLiteral("sale") ? QStringLiteral("bill_id") : QStringLiteral("purchase_bill_id");
}

void OfflineDocumentItemStore::remember(Transaction &txn, const QString &entity, qint64 itemLocalId,
                                        const QVariant &itemServerId, qint64 parentLocalId, qint64 parentServerId,
                                        const QString &proof, const QString &version)
{
    // A line without a server id is skipped before the checks, so it raises no error and simply
    // has no pair for resolve to find.
    if (!itemServerId.isValid() || itemServerId.isNull())
        return;
    requireIdentity(entity, itemLocalId, itemServerId, parentLocalId, parentServerId, proof, version);
    const Rows lines =
        txn.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(lineTable(entity))),
                     {itemLocalId});
    if (lines.size() != 1)
        throw StateError(QStringLiteral("Downloaded document item is missing"));
    record(txn, entity, lines.first(), itemLocalId, itemServerId, parentLocalId, parentServerId, proof, version);
}

void OfflineDocumentItemStore::remember(Transaction &txn, const QString &entity, const Row &storedLine,
                                        const QVariant &itemServerId, qint64 parentLocalId, qint64 parentServerId,
                                        const QString &proof, const QString &version)
{
    if (!itemServerId.isValid() || itemServerId.isNull())
        return;
    const QVariant localId = storedLine.value(QStringLiteral("id"));
    // An id that is absent or not a 64-bit integer becomes 0, which requireIdentity then refuses.
    const qint64 itemLocalId = localId.metaType().id() == QMetaType::LongLong ? localId.toLongLong() : 0;
    requireIdentity(entity, itemLocalId, itemServerId, parentLocalId, parentServerId, proof, version);
    record(txn, entity, storedLine, itemLocalId, itemServerId, parentLocalId, parentServerId, proof, version);
}

// Removes the pairs of one document only; having none is no error.
void OfflineDocumentItemStore::clear(Transaction &txn, const QString &entity, qint64 parentLocalId)
{
    txn.rawUpdate(QStringLiteral("DELETE FROM offline_document_items WHERE entity = ? AND parent_local_id = ?"),
                  {entity, parentLocalId});
}

// The checks run from the outside in: account, recorded pair, open issues, parent document, then
// the line itself. The ids are returned only after all of them pass.
ResolvedItemIdentity OfflineDocumentItemStore::resolve(Transaction &txn, const QString &endpoint, const QString &entity,
                                                       qint64 itemLocalId, qint64 localUserId, qint64 parentLocalId,
                                                       qint64 serverUserId)
{
    if (entity != QStringLiteral("sale") && entity != QStringLiteral("purchase"))
        throw StateError(QStringLiteral("Unsupported return source"));
    const Rows meta = txn.rawQuery(
        QStringLiteral("SELECT endpoint, download_user, download_local_user FROM offline_sync_meta WHERE id = 1"));
    // The empty endpoint is refused on its own, since a file with no endpoint stored would
    // otherwise equal it. The ids must be positive for the same reason: an unbound user reads as
    // 0.
    if (meta.isEmpty() || endpoint.isEmpty() || meta.first().value(QStringLiteral("endpoint")).toString() != endpoint ||
        serverUserId <= 0 || localUserId <= 0 ||
        meta.first().value(QStringLiteral("download_user")).toLongLong() != serverUserId ||
        meta.first().value(QStringLiteral("download_local_user")).toLongLong() != localUserId) {
        throw StateError(QStringLiteral("Return source belongs to another server or signed-in account"));
    }
    const Rows pairs = txn.rawQuery(QStringLiteral("SELECT * FROM offline_document_items WHERE entity = ? AND "
                                                   "parent_local_id = ? AND item_local_id = ?"),
                                    {entity, parentLocalId, itemLocalId});
    const Rows queue = txn.rawQuery(
        QStringLiteral("SELECT * FROM offline_sync_queue WHERE entity = ? AND local_id = ?"), {entity, parentLocalId});
    if (pairs.size() != 1 || queue.size() != 1)
        throw StateError(QStringLiteral("Original item needs a proven server identity before return sync"));
    const Row &pair = pairs.first();
    const Row &row = queue.first();
    const qint64 parentServerId = pair.value(QStringLiteral("parent_server_id")).toLongLong();
    // An open download issue on the parent blocks the return even if its queue row still says
    // synced.
    if (txn.scalar(QStringLiteral("SELECT 1 FROM offline_download_issues WHERE entity = ? AND server_id = ?"),
                   {entity, parentServerId})
            .isValid()) {
        throw StateError(QStringLiteral("Original bill requires download review before return sync"));
    }
    const QVariant inflight = row.value(QStringLiteral("inflight"));
    // Version and proof must equal those saved with the pair. If the pair was recorded at one
    // version and the queue row has since moved to another, the line's server id is no longer
    // taken as proven.
    if (row.value(QStringLiteral("status")).toString() != QStringLiteral("synced") ||
        (!inflight.isNull() && !inflight.toString().isEmpty()) || row.value(QStringLiteral("server_id")).isNull() ||
        row.value(QStringLiteral("server_id")).toLongLong() != parentServerId ||
        row.value(QStringLiteral("server_version")).toString() !=
            pair.value(QStringLiteral("source_version")).toString() ||
        row.value(QStringLiteral("download_proof")).toString() !=
            pair.value(QStringLiteral("download_proof")).toString()) {
        throw StateError(QStringLiteral("Original bill changed or requires sync review"));
    }
    const Rows lines =
        txn.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(lineTable(entity))),
                     {itemLocalId});
    // The parent column catches a line moved to another document, and the hash catches any other
    // edited column.
    if (lines.size() != 1 || lines.first().value(parentColumn(entity)).toLongLong() != parentLocalId ||
        hash(lines.first()) != pair.value(QStringLiteral("local_hash")).toString()) {
        throw StateError(QStringLiteral("Original item changed since its server identity was proven"));
    }
    ResolvedItemIdentity out;
    out.sourceServerId = parentServerId;
    out.itemServerId = pair.value(QStringLiteral("item_server_id")).toLongLong();
    out.sourceVersion = pair.value(QStringLiteral("source_version")).toString();
    out.downloadProof = pair.value(QStringLiteral("download_proof")).toString();
    // This flag comes from the parent's queue row; the other fields come from the pair.
    out.downloadHistorical = row.value(QStringLiteral("download_historical")).toLongLong() == 1;
    return out;
}

} // namespace erp
