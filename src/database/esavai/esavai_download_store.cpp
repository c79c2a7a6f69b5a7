/*
 * Applies a downloaded page of E-Sevai bills to the local bill tables and turns server bill
 * references into local ones. The page is checked against the signed-in binding first, then its
 * bills are taken in order, each under its own savepoint, so a refusal is stored as an issue and
 * the next bill still gets its turn. A bill is matched to a local one by recorded identity, then
 * by bill number, and is inserted if neither finds one. A hash of the local values, stored after
 * each apply, later tells whether the bill was edited here; differing server values overwrite a
 * local bill only while that hash still matches.
 */
#include "database/esavai/esavai_download_store.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"
#include "database/sync/applying_download_scope.h"
#include "database/sync/download_binding.h"
#include "database/sync/offline_document_item_store.h"
#include "database/sync/sync_record_reader.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"

#include <QElapsedTimer>

#include <nlohmann/json.hpp>
#include <optional>

namespace erp {

using Json = nlohmann::ordered_json;

namespace {

using B = DownloadBinding;
// Bill references are negative numbers shifted by this offset: bill 42 is written as -1000000042.
// localLedger undoes the shift on the server's id and applies it again to the local one.
constexpr qint64 kOffset = 1000000000;

// The header columns that are required in a snapshot, compared, updated, inserted and hashed.
// Adding or removing one changes every hash computed from then on, so bills whose stored hash used
// the old list would look locally edited and refuse differing server values.
const QStringList &headerFields()
{
    static const QStringList fields = {
        QStringLiteral("bill_number"),     QStringLiteral("bill_type"),      QStringLiteral("branch"),
        QStringLiteral("customer_id"),     QStringLiteral("customer_name"),  QStringLiteral("customer_mobile"),
        QStringLiteral("bill_date"),       QStringLiteral("subtotal"),       QStringLiteral("cash_use"),
        QStringLiteral("cash_in"),         QStringLiteral("service_income"), QStringLiteral("grand_total"),
        QStringLiteral("received_amount"), QStringLiteral("balance_amount"), QStringLiteral("payment_mode"),
        QStringLiteral("payment_status"),  QStringLiteral("remarks"),        QStringLiteral("bill_status")};
    return fields;
}

// The line values that are compared and hashed. Row ids are left out, so replacing a line by an
// equal one does not count as a change. insertLines and the in-place update in applyToLocal name
// these columns themselves and must be kept in step.
const QStringList &lineFields()
{
    static const QStringList fields = {QStringLiteral("item_name"), QStringLiteral("quantity"),
                                       QStringLiteral("unit_price"), QStringLiteral("total")};
    return fields;
}

[[noreturn]] void notBound()
{
    throw StateError(QStringLiteral("E-Sevai download belongs to another company/device/user"));
}

// Checks the shape of the page without touching the database: protocol 1, at most 100 items, and
// cursor values with 0 <= next_id <= upper_id. A page with next_id 120 and upper_id 100 is
// refused.
bool pageRulesHold(const Json &page)
{
    if (!page.is_object())
        return false;
    const auto protocol = B::integerOf(B::at(page, "protocol"));
    const auto next = B::integerOf(B::at(page, "next_id"));
    const auto upper = B::integerOf(B::at(page, "upper_id"));
    const Json items = B::at(page, "items");
    return protocol == 1 && B::at(page, "entity") == "esavai" && items.is_array() && items.size() <= 100 && next &&
           *next >= 0 && upper && *upper >= 0 && *upper >= *next && B::at(page, "complete").is_boolean();
}

// One server bill applied inside its own transaction.
class ItemApply {
public:
    // Keeps references to the transaction and the item, so both must outlive this object. Use one
    // instance per bill: the lines read are appended to a member that is not cleared.
    ItemApply(Transaction &txn, qint64 serverId, const Json &item) : m_txn(txn), m_serverId(serverId), m_item(item) {}

    // Reads and validates the whole snapshot before the first write. The customer has to be
    // translated before any comparison, insert or duplicate check, since those work with local
    // customer ids. The identity comes last because its hash is taken from the stored rows.
    void run()
    {
        const Json data = B::at(m_item, "data");
        if (!data.is_object() || B::integerOf(B::at(data, "id")) != m_serverId || !B::at(data, "items").is_array() ||
            B::at(data, "items").empty())
            incomplete();
        // Each field must be present, though its value may be null. A missing key is refused here,
        // as it would otherwise end up as an empty value written over the local one.
        for (const QString &field : headerFields()) {
            if (!data.contains(field.toStdString()))
                incomplete();
            m_header.insert(field, SyncRecordReader::scalar(data.at(field.toStdString())));
        }
        translateCustomer();
        readLines(B::at(data, "items"));
        m_live = B::at(data, "_live_source") == Json(true);

        // A recorded identity wins over the bill number, so a bill renumbered on either side still
        // finds its local row.
        std::optional<qint64> localId = mappedLocal();
        if (localId) {
            // An identity that points to a deleted bill stops here. Falling through to the insert
            // would bring back a bill that was removed locally.
            if (m_txn.scalar(QStringLiteral("SELECT COUNT(*) FROM esavai_bills WHERE id = ?"), {*localId})
                    .toLongLong() != 1)
                throw StateError(QStringLiteral("Mapped E-Sevai bill was deleted; review required"));
        } else {
            // Without an identity, a local bill with the same number is adopted, the lowest id if
            // several share it. It has no stored hash for this server id yet, so applyToLocal
            // accepts it only if header and lines already agree.
            const QVariant byNumber = m_txn.scalar(QStringLiteral("SELECT id FROM esavai_bills WHERE bill_number = ? "
                                                                  "ORDER BY id LIMIT 1"),
                                                   {m_header.value(QStringLiteral("bill_number"))});
            if (byNumber.isValid() && !byNumber.isNull())
                localId = byNumber.toLongLong();
        }
        if (localId)
            applyToLocal(*localId);
        else
            localId = insertBill(data);
        recordIdentity(*localId);
    }

private:
    [[noreturn]] static void incomplete() { throw StateError(QStringLiteral("Incomplete E-Sevai bill snapshot")); }

    // Replaces the server's customer id with the local one, found through the customer's sync
    // queue row. A null or 0 customer is a walk-in and stays as it is. No row, or more than one,
    // refuses the bill, so it cannot be booked to the wrong account.
    void translateCustomer()
    {
        const QVariant customer = m_header.value(QStringLiteral("customer_id"));
        if (customer.isNull() || customer.toDouble() == 0.0)
            return;
        const Rows rows = m_txn.rawQuery(
            QStringLiteral("SELECT local_id FROM offline_sync_queue WHERE entity = 'customer' AND server_id = ?"),
            {customer});
        if (rows.size() != 1)
            throw StateError(QStringLiteral("Waiting for proven E-Sevai customer mapping"));
        m_header.insert(QStringLiteral("customer_id"), rows.first().value(QStringLiteral("local_id")));
    }

    // Each line must name this server bill as its parent, with a quantity above 0 and a total of 0
    // or more. A free line with total 0 passes, while quantity 0 refuses the whole bill. For
    // unit_price only its presence is checked.
    void readLines(const Json &lines)
    {
        for (const Json &line : lines) {
            const bool valid = line.is_object() && B::integerOf(B::at(line, "bill_id")) == m_serverId &&
                               line.contains("item_name") && line.contains("quantity") && line.contains("unit_price") &&
                               line.contains("total") && B::at(line, "quantity").is_number() &&
                               B::at(line, "quantity").get<double>() > 0 && B::at(line, "total").is_number() &&
                               B::at(line, "total").get<double>() >= 0;
            if (!valid)
                throw StateError(QStringLiteral("Invalid E-Sevai line snapshot"));
            Row row;
            for (const QString &field : lineFields())
                row.insert(field, SyncRecordReader::scalar(line.at(field.toStdString())));
            m_lines.append(row);
        }
    }

    // Looks in the download map first, then in the upload queue, which knows bills that were
    // created here and have received a server id.
    std::optional<qint64> mappedLocal() const
    {
        for (const QString &sql :
             {QStringLiteral("SELECT local_id FROM esavai_download_map WHERE server_id = ?"),
              QStringLiteral("SELECT local_id FROM offline_sync_queue WHERE entity = 'esavai' AND server_id = ?")}) {
            const QVariant found = m_txn.scalar(sql, {m_serverId});
            if (found.isValid() && !found.isNull())
                return found.toLongLong();
        }
        return std::nullopt;
    }

    // Id order matters: lines are compared and updated pairwise by position with the snapshot's
    // lines.
    Rows localLines(qint64 localId) const
    {
        return m_txn.rawQuery(QStringLiteral("SELECT * FROM esavai_bill_items WHERE bill_id = ? ORDER BY id"),
                              {localId});
    }

    // Brings an existing bill to the server's values, or throws and leaves it alone. The bill row
    // must exist, as its first result is taken unchecked; run has made sure of that on both ways
    // here.
    void applyToLocal(qint64 localId)
    {
        const Row local = m_txn.rawQuery(QStringLiteral("SELECT * FROM esavai_bills WHERE id = ?"), {localId}).first();
        const bool sameHeader = OfflineDocumentItemStore::matchesFields(local, m_header);
        const Rows lines = localLines(localId);
        bool sameLines = lines.size() == m_lines.size();
        for (qsizetype i = 0; sameLines && i < lines.size(); ++i)
            sameLines = OfflineDocumentItemStore::matchesFields(lines.at(i), m_lines.at(i));

        // A queue row in any state but synced means local work is still open. This is tested
        // before the equality shortcut, so such a bill is refused even if its values already
        // match.
        const QVariant status = m_txn.scalar(
            QStringLiteral("SELECT status FROM offline_sync_queue WHERE entity = 'esavai' AND local_id = ?"),
            {localId});
        if (status.isValid() && !status.isNull() && status.toString() != QLatin1String("synced"))
            throw StateError(QStringLiteral("Local E-Sevai edit/review retained until normal acknowledgement"));
        if (sameHeader && sameLines)
            return;

        // The values differ, so the server may overwrite them only if the bill still hashes to
        // what was stored at the last apply. No map row or a null hash counts as edited. For
        // example, a remark changed here after the download gives another hash, and the local text
        // is kept.
        const Rows map = m_txn.rawQuery(
            QStringLiteral("SELECT local_hash FROM esavai_download_map WHERE server_id = ?"), {m_serverId});
        const bool unchangedLocally = !map.isEmpty() && !map.first().value(QStringLiteral("local_hash")).isNull() &&
                                      map.first().value(QStringLiteral("local_hash")).toString() ==
                                          EsavaiDownloadStore::_localHash(m_txn, localId);
        if (!unchangedLocally) {
            // With equal headers the difference must lie in the lines, which is what the message
            // tells the user.
            throw StateError(sameHeader ? QStringLiteral("E-Sevai local/server items differ; local values retained")
                                        : QStringLiteral("E-Sevai local/server bill differs; local values retained"));
        }
        QStringList sets;
        QVariantList args;
        for (const QString &field : headerFields()) {
            sets << SqlReader::quoteIdentifier(field) + QStringLiteral(" = ?");
            args << m_header.value(field);
        }
        args << localId;
        m_txn.rawUpdate(QStringLiteral("UPDATE esavai_bills SET ") + sets.join(QStringLiteral(", ")) +
                            QStringLiteral(" WHERE id = ?"),
                        args);
        // With an equal number of lines the rows are rewritten in place and keep their ids. With a
        // different number, say 3 local and 2 from the server, there is no clear pairing, so all
        // are deleted and inserted anew.
        if (lines.size() == m_lines.size()) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const Row &line = m_lines.at(i);
                m_txn.rawUpdate(QStringLiteral("UPDATE esavai_bill_items SET item_name = ?, quantity = ?, "
                                               "unit_price = ?, total = ? WHERE id = ?"),
                                {line.value(QStringLiteral("item_name")), line.value(QStringLiteral("quantity")),
                                 line.value(QStringLiteral("unit_price")), line.value(QStringLiteral("total")),
                                 lines.at(i).value(QStringLiteral("id"))});
            }
            return;
        }
        m_txn.rawUpdate(QStringLiteral("DELETE FROM esavai_bill_items WHERE bill_id = ?"), {localId});
        insertLines(localId);
    }

    void insertLines(qint64 localId)
    {
        for (const Row &line : m_lines) {
            m_txn.rawUpdate(QStringLiteral("INSERT INTO esavai_bill_items (bill_id, item_name, quantity, unit_price, "
                                           "total) VALUES (?, ?, ?, ?, ?)"),
                            {localId, line.value(QStringLiteral("item_name")), line.value(QStringLiteral("quantity")),
                             line.value(QStringLiteral("unit_price")), line.value(QStringLiteral("total"))});
        }
    }

    // Writes a new bill with its lines and returns its local id. The duplicate check is skipped
    // for a live bill.
    qint64 insertBill(const Json &data)
    {
        if (!m_live)
            preventDuplicateIncome();
        Row row = m_header;
        // A missing or null time is left out of the insert, so the column takes the table's
        // default instead of an explicit null.
        for (const char *stamp : {"created_at", "updated_at"}) {
            const Json value = B::at(data, stamp);
            if (!value.is_null())
                row.insert(QLatin1String(stamp), SyncRecordReader::scalar(value));
        }
        QStringList columns;
        QStringList marks;
        QVariantList args;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            // Keys come from the fixed field lists above.
            columns << SqlReader::quoteIdentifier(it.key());
            marks << QStringLiteral("?");
            args << it.value();
        }
        m_txn.rawUpdate(QStringLiteral("INSERT INTO esavai_bills (") + columns.join(QLatin1Char(',')) +
                            QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                        args);
        // Must be read before insertLines, whose own inserts would replace the value.
        const qint64 id = m_txn.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
        insertLines(id);
        return id;
    }

    // A bill that is not from a live upload and matches no local bill must
    // not be a second copy of an unmapped local bill of that customer and day.
    void preventDuplicateIncome()
    {
        const QVariant customer = m_header.value(QStringLiteral("customer_id"));
        const QString day = m_header.value(QStringLiteral("bill_date")).toString().left(10);
        // By now the customer id is the local one. For a named customer, one unmapped bill on that
        // day is enough to refuse, whatever its amount.
        const bool walkIn = customer.isNull() || customer.toDouble() == 0.0;
        // IS lets a null customer match null, which = would not. The two bounds narrow by text:
        // for day 2024-03-05 they take in "2024-03-05 10:30", because the closing character 0x7f
        // sorts after a space, a "T" or a digit. The substr test then demands exactly that day.
        QString sql = QStringLiteral("SELECT 1 FROM esavai_bills b WHERE b.customer_id IS ? AND b.bill_date >= ? "
                                     "AND b.bill_date < ? AND substr(b.bill_date, 1, 10) = ? "
                                     "AND NOT EXISTS (SELECT 1 FROM esavai_download_map m WHERE m.local_id = b.id)");
        QVariantList args{customer, day, day + QChar(0x7f), day};
        if (walkIn) {
            // Walk-in bills of one day are told apart by their amount.
            sql += QStringLiteral(" AND b.grand_total = ?");
            args << m_header.value(QStringLiteral("grand_total"));
        }
        if (!m_txn.rawQuery(sql + QStringLiteral(" LIMIT 1"), args).isEmpty()) {
            throw StateError(QStringLiteral(
                "Unmapped local E-Sevai bill on this customer/date requires review; duplicate income prevented"));
        }
    }

    // Stores which local bill stands for the server bill, with a fresh hash as the baseline for
    // the next download. On a repeat the map keeps its local_id and takes the new version, proof
    // and hash.
    void recordIdentity(qint64 localId)
    {
        const QString version = QString::fromStdString(m_item.at("version").get<std::string>());
        const QString proof = QString::fromStdString(m_item.at("proof").get<std::string>());
        // Anything but an explicit false, including a missing value, is stored as historical.
        const int historical = B::at(m_item, "historical") == Json(false) ? 0 : 1;
        const QString hash = EsavaiDownloadStore::_localHash(m_txn, localId);
        m_txn.rawUpdate(QStringLiteral("INSERT INTO esavai_download_map (server_id, local_id, source_version, "
                                       "download_proof, download_historical, local_hash) VALUES (?, ?, ?, ?, ?, ?) "
                                       "ON CONFLICT(server_id) DO UPDATE SET source_version = excluded.source_version, "
                                       "download_proof = excluded.download_proof, "
                                       "download_historical = excluded.download_historical, "
                                       "local_hash = excluded.local_hash"),
                        {m_serverId, localId, version, proof, historical, hash});
        // Only a live bill also gets a queue row. A new one starts as synced, so it is not taken
        // for open local work, and an existing synced one is refreshed. A row in another state is
        // left untouched.
        if (!m_live)
            return;
        const QVariant status = m_txn.scalar(
            QStringLiteral("SELECT status FROM offline_sync_queue WHERE entity = 'esavai' AND local_id = ?"),
            {localId});
        if (!status.isValid() || status.isNull()) {
            m_txn.rawUpdate(QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, baseline, status, "
                                           "server_id, server_version, download_proof, download_version, "
                                           "download_historical) VALUES ('esavai', ?, 0, 'synced', ?, ?, ?, ?, ?)"),
                            {localId, m_serverId, version, proof, version, historical});
        } else if (status.toString() == QLatin1String("synced")) {
            m_txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET server_id = ?, server_version = ?, "
                                           "download_proof = ?, download_version = ?, download_historical = ? "
                                           "WHERE entity = 'esavai' AND local_id = ?"),
                            {m_serverId, version, proof, version, historical, localId});
        }
    }

    Transaction &m_txn;
    qint64 m_serverId;
    // Refers into the page held by the caller; it is not a copy.
    const Json &m_item;
    Row m_header;
    Rows m_lines;
    bool m_live = false;
};

// A batch closes after 50 bills or once 20 ms have passed, whichever comes first. A full page of
// 100 therefore needs at least two transactions, and other database work can get in between them.
constexpr int kBatchItems = 50;
constexpr qint64 kBatchMilliseconds = 20;

// One bill under a savepoint of the batch: applied whole, or rolled back and
// recorded as the bill's download issue.
void applyItem(Transaction &txn, const Json &page, const Json &item, qint64 serverId, const QString &address,
               qint64 serverUserId, qint64 localUserId)
{
    // The savepoint covers the binding check as well as the writes. The check is repeated for each
    // bill because the binding may have changed since the page was accepted.
    txn.execute(QStringLiteral("SAVEPOINT esavai_item"));
    try {
        EsavaiDownloadStore::_bound(txn, page, address, serverUserId, localUserId);
        {
            // The inner block ends the scope before the issue row is touched, and on an exception
            // before the rollback runs.
            ApplyingDownloadScope silence(txn);
            ItemApply(txn, serverId, item).run();
        }
        // A bill that now applies clears the issue left by an earlier attempt.
        txn.rawUpdate(QStringLiteral("DELETE FROM offline_download_issues WHERE entity = 'esavai' AND server_id = ?"),
                      {serverId});
        txn.execute(QStringLiteral("RELEASE esavai_item"));
        return;
    } catch (const ErpError &) {
        // Only the application's own errors become an issue; any other exception leaves this
        // function and ends the batch. The text is taken first, while the exception is still the
        // current one.
        const QString message = B::issueText(std::current_exception());
        // ROLLBACK TO undoes the bill's writes but leaves the savepoint open, so it must still be
        // released. The issue is written after that, otherwise it would be rolled back with the
        // bill.
        txn.execute(QStringLiteral("ROLLBACK TO esavai_item"));
        txn.execute(QStringLiteral("RELEASE esavai_item"));
        txn.rawUpdate(QStringLiteral("INSERT OR REPLACE INTO offline_download_issues (entity, server_id, message) "
                                     "VALUES ('esavai', ?, ?)"),
                      {serverId, message});
    }
}

} // namespace

// Throws unless the page is well formed and the binding holds for this address and these users. It
// takes any reader, so it serves both before a transaction and inside one.
void EsavaiDownloadStore::_bound(const SqlReader &db, const Json &page, const QString &address, qint64 serverUserId,
                                 qint64 localUserId)
{
    if (!pageRulesHold(page) || !B::holds(db, page, address, serverUserId, localUserId))
        notBound();
}

// Hashes the header fields and the lines in id order as they are stored now. Creation and update
// times are not included, so touching them alone does not mark a bill as edited. A missing bill
// gives null header values instead of an error.
QString EsavaiDownloadStore::_localHash(const SqlReader &db, qint64 localBillId)
{
    const Rows bill = db.rawQuery(QStringLiteral("SELECT * FROM esavai_bills WHERE id = ?"), {localBillId});
    Json header = Json::object();
    for (const QString &field : headerFields())
        header[field.toStdString()] = bill.isEmpty() ? Json() : JsonWriter::value(bill.first().value(field));
    Json items = Json::array();
    for (const Row &line : db.rawQuery(QStringLiteral("SELECT item_name, quantity, unit_price, total FROM "
                                                      "esavai_bill_items WHERE bill_id = ? ORDER BY id"),
                                       {localBillId})) {
        Json object = Json::object();
        for (const QString &field : lineFields())
            object[field.toStdString()] = JsonWriter::value(line.value(field));
        items.push_back(std::move(object));
    }
    Json whole = Json::object();
    whole["header"] = std::move(header);
    whole["items"] = std::move(items);
    return JsonWriter::sha256Hex(whole);
}

// Works through the page from its first item. A refused bill does not stop the page, a malformed
// item does, and a stop through stillCurrent returns without an error. Bills of batches already
// committed stay applied in each case.
void EsavaiDownloadStore::apply(Database &db, const Json &page, const std::function<bool()> &stillCurrent,
                                const QString &address, qint64 localUserId, qint64 serverUserId)
{
    _bound(db, page, address, serverUserId, localUserId);
    const Json &items = page.at("items");
    std::size_t position = 0;
    bool current = true;
    // Bills go in short batches: one transaction (one disk sync) for several,
    // each behind a savepoint of its own, so a refused bill rolls back alone
    // and a stop leaves every bill wholly applied or untouched.
    while (current && position < items.size()) {
        // A malformed item is noted here and thrown after the transaction. Throwing inside would
        // take back the bills applied earlier in the same batch.
        std::exception_ptr callFailure;
        db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
            QElapsedTimer batch;
            batch.start();
            // The first bill of a batch ignores the clock, so each round advances by at least one
            // and the outer loop ends. The position lives outside the transaction and carries over
            // to the next batch.
            for (int taken = 0;
                 position < items.size() && taken < kBatchItems && (taken == 0 || batch.elapsed() < kBatchMilliseconds);
                 ++taken, ++position) {
                // Asked before each bill, so a stop falls between two bills. An empty function
                // means there is nothing to ask and the page runs to its end.
                if (stillCurrent && !stillCurrent()) {
                    current = false;
                    return;
                }
                const Json &item = items.at(position);
                if (!item.is_object()) {
                    callFailure = std::make_exception_ptr(
                        FormatError(QStringLiteral("E-Sevai download item %1 is not an object.").arg(position + 1)));
                    return;
                }
                const auto serverId = B::integerOf(B::at(item, "server_id"));
                // These values are needed before applyItem can work: the id keys the savepoint's
                // issue row, and recordIdentity reads version and proof as strings without
                // checking them again. A fault here ends the page instead of being stored as an
                // issue.
                if (!serverId || *serverId < 1 || !B::isHex64(B::at(item, "version")) ||
                    !B::isHex64(B::at(item, "content_hash")) || !B::isHex64(B::at(item, "proof"))) {
                    callFailure = std::make_exception_ptr(StateError(QStringLiteral("Invalid E-Sevai source proof")));
                    return;
                }
                applyItem(txn, page, item, *serverId, address, serverUserId, localUserId);
            }
        }));
        if (callFailure)
            std::rethrow_exception(callFailure);
    }
}

// Turns a server bill reference into the local one. With server bill 42 mapped to local bill 7,
// -1000000042 gives 42 and the answer is -1000000007. The accepted range stands for server bills 1
// to 999999999.
qint64 EsavaiDownloadStore::localLedger(const SqlReader &txn, qint64 serverReference, qint64 localCustomerId)
{
    if (serverReference < -1999999999 || serverReference > -1000000001)
        throw StateError(QStringLiteral("Unsupported internal bill reference requires review"));
    // The map table may not exist yet; this answers with the waiting message instead of an SQL
    // error.
    if (!txn.tableExists(QStringLiteral("esavai_download_map")))
        throw StateError(QStringLiteral("Waiting for proven E-Sevai bill mapping"));
    const qint64 serverBillId = -serverReference - kOffset;
    const Rows rows = txn.rawQuery(QStringLiteral("SELECT b.id, b.customer_id FROM esavai_download_map m "
                                                  "JOIN esavai_bills b ON b.id = m.local_id WHERE m.server_id = ?"),
                                   {serverBillId});
    // The mapped bill must also belong to the given customer, so a receipt cannot settle another
    // customer's bill. A walk-in bill with a null customer is refused too.
    if (rows.size() != 1 || rows.first().value(QStringLiteral("customer_id")).isNull() ||
        rows.first().value(QStringLiteral("customer_id")).toLongLong() != localCustomerId) {
        throw StateError(QStringLiteral("Waiting for proven E-Sevai bill/customer mapping"));
    }
    return -rows.first().value(QStringLiteral("id")).toLongLong() - kOffset;
}

} // namespace erp
