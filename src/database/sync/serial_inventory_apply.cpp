/*
 * Brings one server page of a product's serials into the local tables and refuses with a
 * StateError where local data differs in a way it cannot account for. check turns the JSON into a
 * SerialSnapshot without touching the database; write passes that to ProductApply. Its run picks
 * the local product, compares the local serials with the state recorded by the previous page,
 * decides for each serial what is to happen, and writes after the last of these decisions. At the
 * end it records a hash of the serials as they then stand, and the next run uses it to notice
 * local changes.
 */
#include "database/sync/serial_inventory_apply.h"

#include "database/products/product_consolidation_store.h"
#include "database/sqlite/transaction.h"
#include "database/sync/applying_download_scope.h"
#include "database/sync/download_value.h"
#include "database/sync/historical_product_link_store.h"
#include "database/sync/offline_document_item_store.h"
#include "database/sync/serial_inventory_proofs.h"
#include "database/sync/sync_record_reader.h"
#include "utils/erp_error.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>
#include <optional>

namespace erp {

namespace {

using Json = nlohmann::ordered_json;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Does not return, so the code after a failed test may rely on the tested condition, for instance
// when it reads an optional.
[[noreturn]] void refuse(const char *sentence)
{
    throw StateError(QString::fromLatin1(sentence));
}

// The type is tested first, since reading a string out of another JSON type would throw the
// library's own error in place of the StateError used here.
bool isHex64(const Json &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    return value.is_string() && pattern.match(QString::fromStdString(value.get<std::string>())).hasMatch();
}

// Joins the test of the type and the reading, so a value that is no number simply compares unequal
// to an expected id.
std::optional<qint64> integerOf(const QVariant &value)
{
    return DownloadValue::isNumber(value) ? DownloadValue::integer(value) : std::nullopt;
}

bool positive(const QVariant &value)
{
    const auto number = integerOf(value);
    return number && *number > 0;
}

// Null and 0 both stand for no document on a serial in stock. For sold serials check is stricter
// and wants a real null in the reference that is not used.
bool nullOrZero(const QVariant &value)
{
    const auto number = integerOf(value);
    return value.isNull() || (number && *number == 0);
}

bool nullOrEmpty(const QVariant &value)
{
    return value.isNull() || (DownloadValue::isText(value) && value.toString().isEmpty());
}

// Looks at inflight apart from the status: a row marked 'synced' with inflight text still counts
// as unfinished.
bool hasEnvelope(const Row &queueRow)
{
    const QVariant inflight = queueRow.value(key("inflight"));
    return !inflight.isNull() && !inflight.toString().isEmpty();
}

// Both ids are needed; a bill without its line, or a line without its bill, is no origin.
bool hasPurchaseOrigin(const Row &serial)
{
    return integerOf(serial.value(key("purchase_bill_id"))) && integerOf(serial.value(key("purchase_item_id")));
}

// The hash recorded by write and the one compared in run are both taken over rows read here, which
// keeps them comparable.
Json serialRows(Transaction &txn, qint64 productId)
{
    return SyncRecordReader::children(txn, key("product_serials"), key("product_id"), productId);
}

// One serial of the page as it will be written, with what the write does.
struct Kept {
    qint64 serverSerialId = 0;
    Row row;
    // Empty when no local row has this serial number; write then inserts one.
    std::optional<qint64> localId;
    // The purchase line is the one column to rewrite, because the line the local row names is
    // gone.
    bool repoint = false;
    // The serial was sold on the server while it is still available here; write then updates the
    // row as a whole apart from created_at, and this flag goes before repoint.
    bool issueUpdate = false;
};

// Good for a single run, since choosing the target changes m_serials. Transaction, snapshot and
// binding are held by reference and have to outlive the object.
class ProductApply {
public:
    ProductApply(Transaction &txn, const SerialSnapshot &snapshot, const SerialInventoryBinding &binding)
        : m_txn(txn), m_snapshot(snapshot), m_binding(binding), m_serials(snapshot.serials)
    {}

    // The order matters: targetProduct fills m_historicalHashes and may shorten m_serials, and the
    // comparison with the recorded state and the serial rules use both.
    void run()
    {
        const qint64 mapped = mappedProduct();
        const qint64 target = targetProduct(mapped);
        const Rows products = m_txn.rawQuery(QStringLiteral("SELECT * FROM products WHERE id = ?"), {target});
        if (products.size() != 1)
            refuse("Target product is missing");
        const Row product = products.first();
        // Serial issues may stand, because a successful write deletes the issues of this product.
        // Another kind of issue would be lost that way, so it stops the run.
        for (const Row &issue : m_txn.rawQuery(QStringLiteral("SELECT message FROM offline_download_issues "
                                                              "WHERE entity = 'product' AND server_id = ?"),
                                               {m_snapshot.serverProductId})) {
            if (!SerialInventoryProofs::_serialIssue(issue.value(key("message"))))
                refuse("Product has another unresolved review");
        }
        requireSyncedDocuments(target);

        // Read before the first write. The JSON form serves the hash, the row form in z the
        // comparisons by field.
        const Json local = serialRows(m_txn, target);
        Rows z;
        for (const auto &row : local)
            z.append(DownloadValue::fromJson(row).toMap());
        const Rows states =
            m_txn.rawQuery(QStringLiteral("SELECT * FROM serial_inventory_state WHERE server_product_id = ?"),
                           {m_snapshot.serverProductId});
        const std::optional<Row> state = states.isEmpty() ? std::nullopt : std::optional<Row>(states.first());
        const qint64 localStock = product.value(key("stock")).toLongLong();

        bool unchangedHistorical = false;
        // The recorded state may belong to a product that keepMappedOrigin has since proven to be
        // a historical twin. With the hash unchanged and stock 0 it counts as unchanged, although
        // it names another product than the target.
        if (state) {
            const qint64 stateProduct = state->value(key("local_product_id")).toLongLong();
            unchangedHistorical =
                m_historicalHashes.contains(stateProduct) &&
                m_historicalHashes.value(stateProduct) == state->value(key("local_hash")).toString() &&
                state->value(key("stock")).toLongLong() == 0;
        }
        // Product, hash and stock have to agree. If the state says stock 5 and the product now
        // says 4, something moved locally since the last page, even with the same serial rows.
        const bool sameState = state && state->value(key("local_product_id")).toLongLong() == target &&
                               state->value(key("local_hash")).toString() == ProductConsolidationStore::hash(local) &&
                               state->value(key("stock")).toLongLong() == localStock;
        // Without a recorded state there is nothing to compare with, so no change is assumed;
        // serialSetRules applies stricter counts to that case.
        const bool changeAbsent = !state || unchangedHistorical || sameState;
        const bool protocol3 = m_snapshot.protocol == 3;
        // Asked when the state differs or is missing. The result is a set of local purchase bills,
        // which match uses to accept differences on serials of those bills.
        if (protocol3 && (!changeAbsent || !state)) {
            m_advance = SerialInventoryProofs::_acknowledgedPurchaseAdvance(
                m_txn, target, product, state, local, m_binding.address, m_binding.serverUserId, m_binding.localUserId);
        }
        // Lets a changed hash through when the counts agree, for example 3 local serials, 3 on the
        // page and stock 3 on both sides. This is no free pass: match still compares every serial
        // field by field.
        const bool agreesInCount = protocol3 && state && state->value(key("local_product_id")).toLongLong() == target &&
                                   z.size() == m_serials.size() && localStock == m_snapshot.stock;
        if (!changeAbsent && !m_advance && !agreesInCount)
            refuse("Local serial inventory changed; retained for review");

        serialSetRules(target, z, state.has_value(), localStock);

        QList<Kept> kept;
        // Counts how many page serials name the same server purchase item; mapPurchaseOrigin holds
        // that number against the quantity of the line.
        QHash<QString, int> perItem;
        for (const Row &serial : m_serials) {
            const QVariant item = serial.value(key("purchase_item_id"));
            if (!item.isNull())
                perItem[item.toString()] += 1;
        }
        // Collects the decisions for the whole page before anything is written, so a refusal at
        // the last serial comes before the first change.
        for (const Row &serial : m_serials)
            kept.append(match(serial, target, changeAbsent && state.has_value(), perItem));
        write(kept, target);
    }

private:
    // Step: the product's own proven server identity.
    qint64 mappedProduct()
    {
        const Rows rows =
            m_txn.rawQuery(QStringLiteral("SELECT local_id, status, inflight, server_version FROM "
                                          "offline_sync_queue WHERE entity = 'product' AND server_id = ?"),
                           {m_snapshot.serverProductId});
        // The version has to equal the one in the page, so serials are not applied to a product
        // whose own data stands at another version.
        if (rows.size() != 1 || rows.first().value(key("status")).toString() != QLatin1String("synced") ||
            hasEnvelope(rows.first()) ||
            rows.first().value(key("server_version")).toString() != m_snapshot.productVersion)
            refuse("Product needs a current proven server identity");
        return rows.first().value(key("local_id")).toLongLong();
    }

    // Without Desktop authority, or with an empty page, the mapped product is the target.
    // Otherwise each serial is followed through its purchase line to the local product it was
    // bought for, and that product decides.
    qint64 targetProduct(qint64 mapped)
    {
        if (!m_snapshot.desktopAuthority || m_serials.isEmpty())
            return mapped;
        QList<qint64> origins;
        // Runs parallel to m_serials, one entry per serial, while origins holds each product once.
        QList<qint64> originOf;
        for (Row &serial : m_serials) {
            const Rows pairs = m_txn.rawQuery(
                QStringLiteral("SELECT parent_local_id, item_local_id FROM offline_document_items WHERE entity = "
                               "'purchase' AND parent_server_id = ? AND item_server_id = ?"),
                {serial.value(key("purchase_bill_id")), serial.value(key("purchase_item_id"))});
            if (pairs.size() != 1)
                refuse("Waiting for proven Desktop purchase/item mapping");
            const qint64 bill = pairs.first().value(key("parent_local_id")).toLongLong();
            const qint64 line = pairs.first().value(key("item_local_id")).toLongLong();
            OfflineDocumentItemStore::resolve(m_txn, m_binding.address, key("purchase"), line, m_binding.localUserId,
                                              bill, m_binding.serverUserId);
            const Rows items =
                m_txn.rawQuery(QStringLiteral("SELECT product_id FROM purchase_items WHERE id = ?"), {line});
            const auto productId =
                items.size() == 1 ? integerOf(items.first().value(key("product_id"))) : std::optional<qint64>();
            if (!productId)
                refuse("Desktop serial purchase product is not proven");
            originOf.append(*productId);
            if (!origins.contains(*productId))
                origins.append(*productId);
            // Remembers the local ids for keepMappedOrigin, which needs them to compare a page
            // serial with a local row.
            serial.insert(key("_origin_bill"), bill);
            serial.insert(key("_origin_line"), line);
        }
        // With mapped product 7 and origins 7 and 12, product 12 has to prove itself a historical
        // twin and 7 remains. Origins 12 and 15 without 7 are not reduced and are refused below.
        if (origins.size() > 1 && origins.contains(mapped))
            keepMappedOrigin(mapped, origins, originOf);
        if (origins.size() != 1)
            refuse("Desktop serial origins span multiple local products");
        const qint64 origin = origins.first();
        if (origin == mapped)
            return mapped;
        return desktopOrigin(origin, mapped);
    }

    // Serials of the mapped product's split-off historical twins stay where
    // they are, provided each twin holds exactly those serials unchanged.
    void keepMappedOrigin(qint64 mapped, QList<qint64> &origins, const QList<qint64> &originOf)
    {
        for (qint64 historical : origins) {
            if (historical == mapped)
                continue;
            const auto proof = HistoricalProductLinkStore::proof(m_txn, historical);
            const QVariant stock =
                m_txn.scalar(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {historical});
            const Json rows = serialRows(m_txn, historical);
            // How many page serials lead to this twin. Equal to its number of rows, and with each
            // of those serials found once below, it leaves no room for a further local serial.
            qsizetype named = 0;
            for (qint64 origin : originOf)
                named += origin == historical ? 1 : 0;
            // The twin has to be linked to the same server product and have stock 0; a missing
            // product gives a null stock and is refused as well.
            if (!proof || proof->serverId != m_snapshot.serverProductId || stock.isNull() || stock.toDouble() != 0 ||
                static_cast<qsizetype>(rows.size()) != named)
                refuse("Split serial origins require a proven zero-stock historical product");
            for (qsizetype i = 0; i < m_serials.size(); ++i) {
                if (originOf.at(i) != historical)
                    continue;
                // The page carries server ids and the local row local ones, so product, bill and
                // line are replaced before the two are compared.
                Row expected = m_serials.at(i);
                expected.insert(key("product_id"), historical);
                expected.insert(key("purchase_bill_id"), expected.value(key("_origin_bill")));
                expected.insert(key("purchase_item_id"), expected.value(key("_origin_line")));
                // The serial number has to occur once in the twin: 0 means it is missing, 2 that
                // the row to compare with is unclear. agrees belongs to that single row.
                int same = 0;
                bool agrees = false;
                for (const auto &row : rows) {
                    const Row local = DownloadValue::fromJson(row).toMap();
                    if (local.value(key("serial_number")).toString() != expected.value(key("serial_number")).toString())
                        continue;
                    ++same;
                    agrees = SerialInventoryProofs::differingFields(local, expected).isEmpty();
                }
                if (same != 1 || !agrees)
                    refuse("Historical serial differs; existing inventory retained");
            }
            // Kept for run, which recognises by it a recorded state that still describes this
            // twin.
            m_historicalHashes.insert(historical, ProductConsolidationStore::hash(rows));
        }
        // From here on m_serials holds just the serials of the mapped product and no longer lines
        // up with originOf. The complete page stays in m_snapshot.
        Rows remaining;
        for (qsizetype i = 0; i < m_serials.size(); ++i) {
            if (originOf.at(i) == mapped)
                remaining.append(m_serials.at(i));
        }
        m_serials = remaining;
        origins = {mapped};
    }

    // Allows a target other than the mapped product when the serials were bought for a local
    // product without a server identity of its own. Both products and a single queue row have to
    // exist, and the names have to agree.
    qint64 desktopOrigin(qint64 origin, qint64 mapped)
    {
        const Rows originRow = m_txn.rawQuery(QStringLiteral("SELECT name FROM products WHERE id = ?"), {origin});
        const Rows mappedRow = m_txn.rawQuery(QStringLiteral("SELECT name FROM products WHERE id = ?"), {mapped});
        const Rows queue =
            m_txn.rawQuery(QStringLiteral("SELECT status, baseline, server_id, inflight FROM "
                                          "offline_sync_queue WHERE entity = 'product' AND local_id = ?"),
                           {origin});
        bool proven = originRow.size() == 1 && mappedRow.size() == 1 && queue.size() == 1;
        if (proven) {
            const Row &q = queue.first();
            const QString status = q.value(key("status")).toString();
            // The origin must be a baseline row with no server id and nothing in flight; with a
            // server id it would be a product of its own on the server.
            proven =
                q.value(key("baseline")).toLongLong() == 1 && q.value(key("server_id")).isNull() && !hasEnvelope(q);
            // A discarded row needs a stored proof that links it to this very server product. A
            // row in review or conflict has no such proof asked of it and rests on the other
            // conditions.
            if (status == QLatin1String("discarded")) {
                const auto proof = HistoricalProductLinkStore::proof(m_txn, origin);
                proven = proven && proof && proof->serverId == m_snapshot.serverProductId;
            } else {
                proven = proven && (status == QLatin1String("review") || status == QLatin1String("conflict"));
            }
            // Compares names without outer spaces and without regard to case, so " Pump A" and
            // "pump a" are the same name.
            proven = proven && originRow.first().value(key("name")).toString().trimmed().toCaseFolded() ==
                                   mappedRow.first().value(key("name")).toString().trimmed().toCaseFolded();
        }
        if (!proven)
            refuse("Original Desktop serial product identity needs review");
        return origin;
    }

    // The page replaces the stock figure, so sales, purchases and job cards that use the product
    // have to be on the server first; otherwise their effect could be missing from the new number.
    void requireSyncedDocuments(qint64 target)
    {
        static const struct {
            const char *table;
            const char *parent;
            const char *entity;
        } kDocuments[] = {{"bill_items", "bill_id", "sale"},
                          {"purchase_items", "purchase_bill_id", "purchase"},
                          {"service_job_card_parts", "job_card_id", "job"}};
        for (const auto &document : kDocuments) {
            // A table that does not exist holds no documents and is skipped.
            if (!m_txn.tableExists(key(document.table)))
                continue;
            // The left join makes a document without a queue row count as open, as does one not
            // synced or still in flight. Table and column names cannot be bound as parameters, so
            // they are quoted into the text.
            const QVariant open = m_txn.scalar(
                QStringLiteral("SELECT 1 FROM %1 l LEFT JOIN offline_sync_queue q ON q.entity = ? AND q.local_id = "
                               "l.%2 WHERE l.product_id = ? AND (q.local_id IS NULL OR q.status <> 'synced' OR "
                               "COALESCE(q.inflight, '') <> '') LIMIT 1")
                    .arg(SqlReader::quoteIdentifier(key(document.table)),
                         SqlReader::quoteIdentifier(key(document.parent))),
                {key(document.entity), target});
            if (!open.isNull())
                refuse("Local stock documents need reconciliation first");
        }
    }

    // Compares the two sets of serial numbers as a whole and writes nothing; the fields of the
    // single serials are left to match.
    void serialSetRules(qint64 target, const Rows &z, bool hasState, qint64 localStock)
    {
        QSet<QString> localNumbers;
        for (const Row &row : z)
            localNumbers.insert(row.value(key("serial_number")).toString());
        // Page serials whose number is not known for the target product. The pointers lead into
        // m_serials, which must not change while they are in use.
        QList<const Row *> fresh;
        for (const Row &serial : m_serials) {
            if (!localNumbers.contains(serial.value(key("serial_number")).toString()))
                fresh.append(&serial);
        }
        const bool protocol3 = m_snapshot.protocol == 3;
        bool freshHaveOrigins = true;
        for (const Row *serial : fresh)
            freshHaveOrigins = freshHaveOrigins && hasPurchaseOrigin(*serial);
        if (protocol3 && !freshHaveOrigins)
            refuse("New serial requires a proven purchase origin");
        // The page merely adds serials: with 2 local rows, stock 2 and 5 serials on the page,
        // exactly 3 have to be new, each with a purchase origin. Such a page is spared the equal
        // counts demanded below.
        const bool pureAddition = hasState && z.size() == localStock && z.size() < m_serials.size() &&
                                  fresh.size() == m_serials.size() - z.size() && freshHaveOrigins;
        // With no local serials, stock or stock movements would be figures the page cannot
        // explain, so they stop it. Under Desktop authority neither is asked.
        if (z.isEmpty()) {
            if (!m_snapshot.desktopAuthority) {
                if (localStock != 0)
                    refuse("Scalar stock has no matching local serial inventory");
                if (m_txn.tableExists(key("stock_history")) &&
                    !m_txn.scalar(QStringLiteral("SELECT 1 FROM stock_history WHERE product_id = ? LIMIT 1"), {target})
                         .isNull())
                    refuse("Local stock movement history requires reconciliation");
            }
            return;
        }
        // Taken from the full snapshot rather than m_serials, so numbers that were left with a
        // historical twin still count as present on the page.
        QSet<QString> pageNumbers;
        for (const Row &serial : m_snapshot.serials)
            pageNumbers.insert(serial.value(key("serial_number")).toString());
        bool differs = false;
        // A local serial the page does not name is not deleted but stops the run. Below protocol 3
        // a local serial that is not AVAILABLE does the same.
        for (const Row &row : z) {
            differs = differs || !pageNumbers.contains(row.value(key("serial_number")).toString()) ||
                      (!protocol3 && row.value(key("status")).toString() != QLatin1String("AVAILABLE"));
        }
        // Equal counts are demanded below protocol 3 or without a recorded state: 3 local serials
        // need 3 on the page and a local stock of 3.
        if (!m_snapshot.desktopAuthority && !pureAddition && (!protocol3 || !hasState) &&
            (z.size() != m_serials.size() || localStock != m_serials.size()))
            differs = true;
        if (differs)
            refuse("Local serial set differs; nothing removed or replaced");
    }

    // Translates one page serial into a local row and decides between insert, update, repoint and
    // leaving the row alone. It reads the database but does not write; a difference it cannot
    // explain is refused.
    Kept match(const Row &serial, qint64 target, bool unchangedWithState, const QHash<QString, int> &perItem)
    {
        Kept out;
        out.serverSerialId = integerOf(serial.value(key("id"))).value_or(0);
        Row r;
        // Copies just the record fields, then puts local ids in place of the server's, so that r
        // can be compared with the local row and written as it is.
        for (const QString &field : SerialInventoryProofs::recordFields())
            r.insert(field, serial.value(field));
        r.insert(key("product_id"), target);

        const QVariant billServer = serial.value(key("purchase_bill_id"));
        const QVariant itemServer = serial.value(key("purchase_item_id"));
        // One id is enough to require the mapping. If the other is null, the lookups inside find
        // no row and the serial is refused.
        if (!billServer.isNull() || !itemServer.isNull())
            mapPurchaseOrigin(r, billServer, itemServer, target, perItem.value(itemServer.toString()));
        const bool sold = serial.value(key("status")).toString() == QLatin1String("SOLD");
        if (sold)
            SerialInventoryProofs::_resolveIssueDocument(m_txn, serial, r, target);

        // Searches all products, so a number already in use by another product is found and
        // refused below, not inserted twice.
        const Rows m = m_txn.rawQuery(QStringLiteral("SELECT * FROM product_serials WHERE serial_number = ?"),
                                      {r.value(key("serial_number"))});
        // Several hits leave l empty just like no hit; the refusal on m.size() further down keeps
        // that case from being taken for a new serial.
        const std::optional<Row> l = m.size() == 1 ? std::optional<Row>(m.first()) : std::nullopt;
        const QStringList differing = l ? SerialInventoryProofs::differingFields(*l, r) : QStringList();
        const QVariant localBill = l ? l->value(key("purchase_bill_id")) : QVariant();
        // The local row names a bill from the acknowledged set, and the page maps the serial to
        // the same bill.
        const bool sameAcknowledged = l && m_advance && integerOf(localBill) &&
                                      m_advance->contains(*integerOf(localBill)) &&
                                      DownloadValue::same(localBill, r.value(key("purchase_bill_id")));

        bool repoint = false;
        if ((m_snapshot.desktopAuthority || sameAcknowledged) && l && differing.contains(key("purchase_item_id"))) {
            bool onlyItem = true;
            for (const QString &field : differing) {
                // For a sold serial of an acknowledged bill the issue fields may differ too, so
                // that repoint and issue update can apply together.
                onlyItem =
                    onlyItem && (field == QLatin1String("purchase_item_id") ||
                                 (sameAcknowledged && sold && SerialInventoryProofs::issueFields().contains(field)));
            }
            const auto localItem = integerOf(l->value(key("purchase_item_id")));
            if (onlyItem && localItem && integerOf(r.value(key("purchase_item_id"))) &&
                DownloadValue::same(localBill, r.value(key("purchase_bill_id"))) &&
                !r.value(key("purchase_number")).toString().isEmpty()) {
                repoint =
                    m_txn.scalar(QStringLiteral("SELECT 1 FROM purchase_items WHERE id = ?"), {*localItem}).isNull();
            }
        }

        const Rows links = m_txn.rawQuery(
            QStringLiteral("SELECT * FROM serial_inventory_links WHERE server_serial_id = ?"), {out.serverSerialId});
        const std::optional<Row> k = links.isEmpty() ? std::nullopt : std::optional<Row>(links.first());

        // Covers the step from AVAILABLE to SOLD under protocol 3, the one case in which the issue
        // fields of an existing row are overwritten.
        bool issueUpdate = false;
        if (m_snapshot.protocol == 3 && (unchangedWithState || sameAcknowledged) && l && sold &&
            l->value(key("status")).toString() == QLatin1String("AVAILABLE")) {
            // The local row must not name a sale, customer or job card yet; null, empty text and 0
            // count as none. An entry already there would otherwise be lost.
            bool blank = true;
            for (const char *field : {"sale_bill_id", "sale_bill_number", "customer_id", "customer_name",
                                      "service_job_card_id", "service_job_card_number"}) {
                const QVariant value = l->value(key(field));
                const QString text = value.isNull() ? QString() : value.toString();
                blank = blank && (text.isEmpty() || text == QLatin1String("0"));
            }
            bool onlyIssue = true;
            for (const QString &field : differing) {
                onlyIssue = onlyIssue && (SerialInventoryProofs::issueFields().contains(field) ||
                                          (repoint && field == QLatin1String("purchase_item_id")));
            }
            // The stored link has to lead to this same local row. Without a link, the serial
            // passes just when its bill belongs to the acknowledged set.
            if (blank && onlyIssue) {
                issueUpdate =
                    (k && k->value(key("local_serial_id")).toLongLong() == l->value(key("id")).toLongLong()) ||
                    (sameAcknowledged && !k);
            }
        }

        if (m.size() > 1)
            refuse("Existing serial belongs to another identity or has different history");
        // A row of another product is refused even if the fields agree. The differing field names
        // go into the sentence, so the reader of the message sees what to compare.
        if (l && (l->value(key("product_id")).toLongLong() != target ||
                  (!differing.isEmpty() && !repoint && !issueUpdate))) {
            QString sentence = key("Existing serial belongs to another identity or has different history");
            if (!differing.isEmpty())
                sentence += QStringLiteral(": ") + differing.join(QStringLiteral(", "));
            throw StateError(sentence);
        }
        // A link whose local serial has vanished is refused too, so a serial removed locally is
        // not quietly inserted again.
        if (k && (!l || k->value(key("local_serial_id")).toLongLong() != l->value(key("id")).toLongLong() ||
                  k->value(key("local_product_id")).toLongLong() != target ||
                  k->value(key("server_product_id")).toLongLong() != m_snapshot.serverProductId))
            refuse("Serial source mapping changed");
        // The same rule from the other side: one local serial cannot stand for two server serials.
        if (l) {
            const QVariant other =
                m_txn.scalar(QStringLiteral("SELECT 1 FROM serial_inventory_links WHERE local_serial_id = ? AND "
                                            "(server_serial_id <> ? OR server_product_id <> ?) LIMIT 1"),
                             {l->value(key("id")), out.serverSerialId, m_snapshot.serverProductId});
            if (!other.isNull())
                refuse("Local serial already has another proven server identity");
            // Set for an unchanged row as well; write then leaves the serial alone and renews just
            // its link.
            out.localId = l->value(key("id")).toLongLong();
        }
        out.row = r;
        out.repoint = repoint;
        out.issueUpdate = issueUpdate;
        return out;
    }

    // Replaces the server's bill and line ids in r by the local ones, or refuses while the
    // purchase is not yet mapped.
    void mapPurchaseOrigin(Row &r, const QVariant &billServer, const QVariant &itemServer, qint64 target,
                           int namingSerials)
    {
        // Serials of one purchase line share its proof; nothing it reads
        // changes inside this transaction.
        const QString lineKey = billServer.toString() + QLatin1Char('/') + itemServer.toString();
        if (const auto known = m_provenLines.constFind(lineKey); known != m_provenLines.cend()) {
            r.insert(key("purchase_bill_id"), known->first);
            r.insert(key("purchase_item_id"), known->second);
            return;
        }
        const Rows queue = m_txn.rawQuery(QStringLiteral("SELECT local_id FROM offline_sync_queue WHERE entity = "
                                                         "'purchase' AND server_id = ?"),
                                          {billServer});
        const Rows pairs = m_txn.rawQuery(
            QStringLiteral("SELECT parent_local_id, item_local_id FROM offline_document_items WHERE entity = "
                           "'purchase' AND parent_server_id = ? AND item_server_id = ?"),
            {billServer, itemServer});
        // The bill is found in two ways, through the sync queue and through the item mapping, and
        // both have to lead to the same local purchase.
        if (queue.size() != 1 || pairs.size() != 1 ||
            pairs.first().value(key("parent_local_id")).toLongLong() !=
                queue.first().value(key("local_id")).toLongLong())
            refuse("Waiting for proven serial purchase/item mapping");
        const qint64 bill = queue.first().value(key("local_id")).toLongLong();
        const qint64 line = pairs.first().value(key("item_local_id")).toLongLong();
        OfflineDocumentItemStore::resolve(m_txn, m_binding.address, key("purchase"), line, m_binding.localUserId, bill,
                                          m_binding.serverUserId);
        const Rows items =
            m_txn.rawQuery(QStringLiteral("SELECT product_id, quantity FROM purchase_items WHERE id = ?"), {line});
        // The line must belong to the target and be large enough: quantity 2 cannot carry 3
        // serials. A product id that is no number compares unequal and is refused as well.
        if (items.size() != 1 || integerOf(items.first().value(key("product_id"))) != target ||
            items.first().value(key("quantity")).toDouble() < namingSerials)
            refuse("Serial purchase item belongs to another product");
        r.insert(key("purchase_bill_id"), bill);
        r.insert(key("purchase_item_id"), line);
        m_provenLines.insert(lineKey, {bill, line});
    }

    // Expects that match accepted every serial in the list; nothing is tested again here.
    void write(const QList<Kept> &kept, qint64 target)
    {
        // Lives until the end of the method and so spans all the writes below.
        const ApplyingDownloadScope silence(m_txn);
        for (const Kept &serial : kept) {
            qint64 localId = serial.localId.value_or(0);
            // Order of the cases: a new serial is inserted, a sale taken over, a purchase line
            // corrected; a row with neither flag keeps its content.
            if (!serial.localId) {
                localId =
                    m_txn.insert(key("product_serials"), m_txn.knownColumnsOnly(key("product_serials"), serial.row));
            } else if (serial.issueUpdate) {
                // The local creation time stays as it is.
                Row changed = serial.row;
                changed.remove(key("created_at"));
                m_txn.update(key("product_serials"), changed, QStringLiteral("id = ?"), {localId});
            } else if (serial.repoint) {
                m_txn.update(key("product_serials"),
                             {{key("purchase_item_id"), serial.row.value(key("purchase_item_id"))}},
                             QStringLiteral("id = ?"), {localId});
            }
            // Done for unchanged serials too, so the link carries the version and proof of the
            // latest page.
            m_txn.execute(QStringLiteral("INSERT OR REPLACE INTO serial_inventory_links (server_serial_id, "
                                         "local_serial_id, server_product_id, local_product_id, source_version, "
                                         "download_proof) VALUES (?, ?, ?, ?, ?, ?)"),
                          {serial.serverSerialId, localId, m_snapshot.serverProductId, target, m_snapshot.version,
                           m_snapshot.proof});
        }
        // The stock is the server's figure, not a count of the serials; under protocol 3 it may be
        // higher than the available ones.
        m_txn.execute(QStringLiteral("UPDATE products SET stock = ? WHERE id = ?"), {m_snapshot.stock, target});
        // MAX over no rows is NULL, which is stored as 0 like a missing table.
        const QVariant cursor =
            m_txn.tableExists(key("stock_history"))
                ? m_txn.scalar(QStringLiteral("SELECT MAX(id) FROM stock_history WHERE product_id = ?"), {target})
                : QVariant();
        // Has to follow the loop: the hash is read from the rows just written, and with the stock
        // it is what sameState tests on the next page.
        m_txn.execute(QStringLiteral("INSERT OR REPLACE INTO serial_inventory_state (server_product_id, "
                                     "local_product_id, product_version, source_version, download_proof, local_hash, "
                                     "stock, movement_cursor) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {m_snapshot.serverProductId, target, m_snapshot.productVersion, m_snapshot.version,
                       m_snapshot.proof, ProductConsolidationStore::hash(serialRows(m_txn, target)), m_snapshot.stock,
                       cursor.isNull() ? 0 : cursor.toLongLong()});
        m_txn.execute(QStringLiteral("UPDATE offline_download_map SET stock_snapshot = ? WHERE entity = 'product' "
                                     "AND server_id = ? AND local_id = ?"),
                      {m_snapshot.stock, m_snapshot.serverProductId, target});
        // run has let through serial issues alone, and those are settled by this page.
        m_txn.execute(QStringLiteral("DELETE FROM offline_download_issues WHERE entity = 'product' AND server_id = ?"),
                      {m_snapshot.serverProductId});
    }

    Transaction &m_txn;
    const SerialSnapshot &m_snapshot;
    const SerialInventoryBinding &m_binding;
    // Starts as a copy of the page; targetProduct adds the origin ids and may take out the serials
    // of historical twins.
    Rows m_serials;
    // Hash of the serial rows by local id of the historical product; empty unless keepMappedOrigin
    // ran.
    QHash<qint64, QString> m_historicalHashes;
    // From "bill/item" in server ids to the local pair, filled after the line passed its checks.
    QHash<QString, std::pair<qint64, qint64>> m_provenLines;
    // Without a value when the advance was not asked for or not proven; match then gives no serial
    // the wider allowance.
    std::optional<QSet<qint64>> m_advance;
};

} // namespace

// Tests the form and inner agreement of the page before it is used, so ProductApply can rely on
// distinct ids, distinct numbers and known statuses.
SerialSnapshot SerialInventoryApply::check(const nlohmann::ordered_json &snapshot, qint64 serverProductId, int protocol)
{
    SerialSnapshot out;
    out.serverProductId = serverProductId;
    out.protocol = protocol;
    // An absent key reads as null and then fails the type tests like a wrong value.
    const auto field = [&](const char *name) -> const Json & {
        static const Json missing;
        const auto it = snapshot.find(name);
        return it == snapshot.end() ? missing : *it;
    };
    const Json &stock = field("stock");
    const Json &serials = field("serials");
    // Types are tested before the values are read. The limit is inclusive: 1000 serials pass, 1001
    // do not.
    if (!isHex64(field("product_version")) || !isHex64(field("version")) || !isHex64(field("proof")) ||
        !stock.is_number_integer() || stock.get<qint64>() < 0 || !serials.is_array() || serials.size() > 1000)
        refuse("Invalid serial snapshot");
    out.productVersion = QString::fromStdString(field("product_version").get<std::string>());
    out.version = QString::fromStdString(field("version").get<std::string>());
    out.proof = QString::fromStdString(field("proof").get<std::string>());
    out.stock = stock.get<qint64>();
    // A value other than null ends the check. Text from the server becomes the message as it is,
    // another JSON value is shown in its written form.
    const Json &review = field("requires_review");
    if (!review.is_null())
        throw StateError(review.is_string() ? QString::fromStdString(review.get<std::string>())
                                            : QString::fromStdString(review.dump()));
    // The flag counts from protocol 2 on and just as a real boolean; otherwise the page is treated
    // as one without Desktop authority.
    out.desktopAuthority =
        protocol >= 2 && field("desktop_authority").is_boolean() && field("desktop_authority").get<bool>();

    QSet<qint64> ids;
    QSet<QString> numbers;
    qint64 available = 0;
    for (const Json &element : serials) {
        if (!element.is_object())
            refuse("Invalid serial snapshot");
        const Row serial = DownloadValue::fromJson(element).toMap();
        // A record field has to be present but may be null; match copies these fields without
        // asking again.
        bool valid = true;
        for (const QString &name : SerialInventoryProofs::recordFields())
            valid = valid && serial.contains(name);
        const auto id = integerOf(serial.value(key("id")));
        valid = valid && id && *id >= 1 && !ids.contains(*id) &&
                integerOf(serial.value(key("product_id"))) == serverProductId;
        const QVariant status = serial.value(key("status"));
        // SOLD is known from protocol 3 on; below that a sold serial makes the page invalid.
        const bool sold = protocol == 3 && DownloadValue::isText(status) && status.toString() == QLatin1String("SOLD");
        const bool isAvailable = DownloadValue::isText(status) && status.toString() == QLatin1String("AVAILABLE");
        const QVariant number = serial.value(key("serial_number"));
        valid = valid && (sold || isAvailable) && DownloadValue::isText(number) &&
                !number.toString().trimmed().isEmpty() && !numbers.contains(number.toString());
        // A sold serial names either a sale bill or a job card, not both, and the unused one has
        // to be null. Customer data is not accepted on it.
        if (valid && sold) {
            const bool bySale = positive(serial.value(key("sale_bill_id")));
            const bool byCard = positive(serial.value(key("service_job_card_id")));
            valid = ((bySale && serial.value(key("service_job_card_id")).isNull()) ||
                     (byCard && serial.value(key("sale_bill_id")).isNull())) &&
                    serial.value(key("customer_id")).isNull() && nullOrEmpty(serial.value(key("customer_name")));
        }
        // A serial in stock may not carry traces of a sale, a customer or a job card.
        if (valid && isAvailable) {
            valid = nullOrZero(serial.value(key("sale_bill_id"))) && nullOrZero(serial.value(key("customer_id"))) &&
                    nullOrZero(serial.value(key("service_job_card_id"))) &&
                    nullOrEmpty(serial.value(key("sale_bill_number"))) &&
                    nullOrEmpty(serial.value(key("customer_name"))) &&
                    nullOrEmpty(serial.value(key("service_job_card_number")));
        }
        if (!valid)
            refuse("Serial identity or sales/service history requires review");
        ids.insert(*id);
        numbers.insert(number.toString());
        available += isAvailable ? 1 : 0;
        out.serials.append(serial);
    }
    // With stock 5 and 4 available serials the page passes under protocol 3 and is refused below
    // it; 6 available serials are refused in both. Under Desktop authority the count is not
    // compared.
    if (!out.desktopAuthority && (protocol == 3 ? available > out.stock : available != out.stock))
        refuse("Available serial count differs from stock");
    return out;
}

// Works inside the caller's transaction and expects a snapshot that came from check, whose tests
// are not repeated.
void SerialInventoryApply::write(Transaction &txn, const SerialSnapshot &snapshot,
                                 const SerialInventoryBinding &binding)
{
    ProductApply(txn, snapshot, binding).run();
}

} // namespace erp
