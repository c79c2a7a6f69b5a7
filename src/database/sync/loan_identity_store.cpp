/*
 * Replaces a retired server loan id with its canonical one while the local loan row keeps its own
 * id. apply checks the page as a whole, then validates and merges each item in its own
 * transaction, so one refused loan does not undo the others. merge makes its refusal checks before
 * it changes the loan, and saves the old loan and queue rows before overwriting them. Refusals
 * travel as exceptions, which apply records as issues under the retired id.
 */
#include "database/sync/loan_identity_store.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"
#include "database/sync/applying_download_scope.h"
#include "database/sync/download_binding.h"
#include "database/sync/sync_record_reader.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"
#include "utils/timestamp.h"

#include <QDateTime>

#include <nlohmann/json.hpp>
#include <optional>

namespace erp {

using Json = nlohmann::ordered_json;
using B = DownloadBinding;

namespace {

// This list serves two checks: validate demands these fields in the canonical data, and same
// compares them between the local loan and the retired data. A field added here tightens both.
const QStringList &loanFields()
{
    static const QStringList fields = {QStringLiteral("loan_name"),
                                       QStringLiteral("lender_name"),
                                       QStringLiteral("account_number"),
                                       QStringLiteral("branch"),
                                       QStringLiteral("loan_date"),
                                       QStringLiteral("total_principal"),
                                       QStringLiteral("opening_principal_paid"),
                                       QStringLiteral("opening_paid_emi_count"),
                                       QStringLiteral("interest_rate"),
                                       QStringLiteral("interest_type"),
                                       QStringLiteral("tenure_months"),
                                       QStringLiteral("emi_amount"),
                                       QStringLiteral("next_emi_date"),
                                       QStringLiteral("notes"),
                                       QStringLiteral("disbursement_type"),
                                       QStringLiteral("disbursement_amount"),
                                       QStringLiteral("disbursement_mode"),
                                       QStringLiteral("loan_status")};
    return fields;
}

bool isNumeric(const QString &field)
{
    static const QStringList numeric = {
        QStringLiteral("total_principal"),        QStringLiteral("opening_principal_paid"),
        QStringLiteral("opening_paid_emi_count"), QStringLiteral("interest_rate"),
        QStringLiteral("tenure_months"),          QStringLiteral("emi_amount"),
        QStringLiteral("disbursement_amount")};
    return numeric.contains(field);
}

// Null and blank text both become an empty string, so they compare equal.
QString textOf(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QString() : value.toString().trimmed();
}

// Null and unreadable text give no number, which differs from 0: a null amount does not equal a
// stored 0, while "12.50" equals 12.5.
std::optional<double> numberOf(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

[[noreturn]] void invalid()
{
    throw StateError(QStringLiteral("Invalid retired loan identity"));
}

// The merge's shape: a retired id, versions and proofs, the retired loan's
// fields and the canonical loan's download item.
void validate(const Json &merge, qint64 retiredId)
{
    const Json retired = B::at(merge, "retired_data");
    const Json target = B::at(merge, "target");
    const Json data = B::at(target, "data");
    const auto targetId = B::integerOf(B::at(target, "server_id"));
    // The ids must agree with each other as well as be present. For retired id 14 and canonical id
    // 9, retired_data must carry id 14 and the target data id 9; a target equal to the retired id
    // would merge a loan into itself.
    if (!B::isHex64(B::at(merge, "retired_version")) || !B::isHex64(B::at(merge, "evidence_hash")) ||
        !retired.is_object() || B::integerOf(B::at(retired, "id")) != retiredId || !target.is_object() || !targetId ||
        *targetId < 1 || *targetId == retiredId || !B::isHex64(B::at(target, "version")) ||
        !B::isHex64(B::at(target, "content_hash")) || !B::isHex64(B::at(target, "proof")) ||
        B::at(target, "historical") != Json(true) || !data.is_object() || B::integerOf(B::at(data, "id")) != targetId)
        invalid();
    // Only the canonical data is checked for completeness here. A field missing from the retired
    // data is caught later, when same returns false.
    for (const QString &field : loanFields()) {
        if (!data.contains(field.toStdString()))
            invalid();
    }
}

// Turns a whole row into JSON text, keyed by column name, for the history table.
QString stored(const Row &row)
{
    Json object = Json::object();
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        object[it.key().toStdString()] = JsonWriter::value(it.value());
    return JsonWriter::text(object);
}

// Expects an item that validate has accepted, since it reads the target's fields and id without
// testing them again.
void merge(Transaction &txn, const Json &item, qint64 retiredId)
{
    const Json target = item.at("target");
    const qint64 canonicalId = *B::integerOf(target.at("server_id"));
    const Rows queue = txn.rawQuery(
        QStringLiteral("SELECT * FROM offline_sync_queue WHERE entity = 'loan' AND server_id = ?"), {retiredId});
    if (queue.isEmpty()) {
        // Never held here, or merged already.
        txn.rawUpdate(QStringLiteral("DELETE FROM offline_download_issues WHERE entity = 'loan' AND server_id = ?"),
                      {retiredId});
        return;
    }
    const QString retiredVersion = QString::fromStdString(item.at("retired_version").get<std::string>());
    const Row &outbox = queue.first();
    // The retired loan must be at rest: one queue row, synced, nothing in flight and at exactly
    // the version the server retired. Otherwise a local edit could be overwritten below.
    if (queue.size() != 1 || outbox.value(QStringLiteral("status")).toString() != QLatin1String("synced") ||
        !outbox.value(QStringLiteral("inflight")).isNull() ||
        outbox.value(QStringLiteral("server_version")).toString() != retiredVersion)
        throw StateError(QStringLiteral("Retired loan has local changes; no overwrite performed"));
    const qint64 localId = outbox.value(QStringLiteral("local_id")).toLongLong();
    // If the canonical loan is already queued here, there are two local loans, and moving the id
    // would give both the same server identity.
    if (txn.scalar(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE entity = 'loan' AND server_id = ?"),
                   {canonicalId})
            .toLongLong() > 0)
        throw StateError(QStringLiteral("Both loan identities exist locally; explicit reconciliation required"));
    // The version alone does not prove the local row is unchanged, so its fields are compared with
    // the retired data as well.
    const Rows loans = txn.rawQuery(QStringLiteral("SELECT * FROM loans WHERE id = ?"), {localId});
    if (loans.isEmpty() || !LoanIdentityStore::same(loans.first(), item.at("retired_data")))
        throw StateError(QStringLiteral("Local retired loan details changed; retained for review"));
    if (txn.scalar(QStringLiteral("SELECT COUNT(*) FROM loan_payments WHERE loan_id = ?"), {localId}).toLongLong() > 0)
        throw StateError(QStringLiteral("Retired loan has local payment history; no history moved"));
    // A mapping of either id to another local row stops the merge; having no mapping at all is
    // accepted.
    if (txn.scalar(QStringLiteral("SELECT COUNT(*) FROM offline_download_map WHERE entity = 'loan' AND "
                                  "server_id IN (?, ?) AND local_id <> ?"),
                   {retiredId, canonicalId, localId})
            .toLongLong() > 0)
        throw StateError(QStringLiteral("Loan download mappings differ"));

    // Written before the updates so that it holds the loan and queue rows as they were. It shares
    // their transaction, so a later failure removes it too.
    txn.rawUpdate(
        QStringLiteral("INSERT INTO loan_identity_history (retired_server_id, canonical_server_id, local_id, "
                       "original_row, original_queue, evidence_hash, applied_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {retiredId, canonicalId, localId, stored(loans.first()), stored(outbox),
         QString::fromStdString(item.at("evidence_hash").get<std::string>()),
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))});

    // Only columns the table has are written, quoted; every value bound.
    const QSet<QString> columns = txn.columnSet(QStringLiteral("loans"));
    QStringList sets;
    QVariantList args;
    // The canonical values replace the local ones. The id is skipped because it is the server's,
    // and the local row must keep the key by which other tables refer to it.
    for (const auto &[key, value] : target.at("data").items()) {
        const QString column = QString::fromStdString(key);
        if (column == QLatin1String("id") || !columns.contains(column))
            continue;
        sets << SqlReader::quoteIdentifier(column) + QStringLiteral(" = ?");
        args << SyncRecordReader::scalar(value);
    }
    // Lives until merge returns, so the loan, queue and mapping writes below all fall inside it.
    ApplyingDownloadScope silence(txn);
    // Without a matching column the UPDATE would have an empty SET list; the identity still moves
    // in the statements below.
    if (!sets.isEmpty()) {
        args << localId;
        txn.rawUpdate(QStringLiteral("UPDATE loans SET ") + sets.join(QStringLiteral(", ")) +
                          QStringLiteral(" WHERE id = ?"),
                      args);
    }
    // The same queue row now carries the canonical id, version and proof. When the page arrives
    // again, the search by retired id finds nothing and merge ends at its early return.
    txn.rawUpdate(
        QStringLiteral("UPDATE offline_sync_queue SET server_id = ?, server_version = ?, status = 'synced', "
                       "baseline = 0, reconcile = 0, message = '', inflight = NULL, inflight_revision = NULL, "
                       "download_proof = ?, download_historical = 1 WHERE entity = 'loan' AND local_id = ?"),
        {canonicalId, QString::fromStdString(target.at("version").get<std::string>()),
         QString::fromStdString(target.at("proof").get<std::string>()), localId});
    txn.rawUpdate(QStringLiteral("DELETE FROM offline_download_map WHERE entity = 'loan' AND server_id = ?"),
                  {retiredId});
    // OR REPLACE allows for a canonical mapping that already exists; the check above has made sure
    // it points to this same local row.
    txn.rawUpdate(QStringLiteral("INSERT OR REPLACE INTO offline_download_map (entity, server_id, local_id, "
                                 "content_hash, stock_snapshot) VALUES ('loan', ?, ?, ?, NULL)"),
                  {canonicalId, localId, QString::fromStdString(target.at("content_hash").get<std::string>())});
    // Clears what earlier failed attempts recorded, since apply files them under the retired id.
    txn.rawUpdate(QStringLiteral("DELETE FROM offline_download_issues WHERE entity = 'loan' AND server_id IN (?, ?)"),
                  {retiredId, canonicalId});
}

} // namespace

// A field missing on either side counts as a difference, so incomplete data never passes as a
// match.
bool LoanIdentityStore::same(const Row &localLoan, const Json &retiredData)
{
    for (const QString &field : loanFields()) {
        const std::string key = field.toStdString();
        if (!localLoan.contains(field) || !retiredData.contains(key))
            return false;
        const QVariant local = localLoan.value(field);
        const QVariant server = SyncRecordReader::scalar(retiredData.at(key));
        if (isNumeric(field)) {
            if (numberOf(local) != numberOf(server))
                return false;
        } else if (field == QLatin1String("loan_date") || field == QLatin1String("next_emi_date")) {
            // Only the day counts: "2024-04-01" equals "2024-04-01T00:00:00".
            if (textOf(local).left(10) != textOf(server).left(10))
                return false;
        } else if (textOf(local) != textOf(server)) {
            return false;
        }
    }
    return true;
}

// An empty stillCurrent means that no such check is made. Faults of the page itself throw to the
// caller, while a refused merge is recorded and skipped.
void LoanIdentityStore::apply(Database &db, const Json &page, const std::function<bool()> &stillCurrent,
                              const QString &address, qint64 localUserId, qint64 serverUserId)
{
    if (stillCurrent && !stillCurrent())
        return;
    const Json items = B::at(page, "items");
    // Tested before the first item, so a page with another protocol, more than 100 items or a
    // foreign binding changes nothing.
    if (B::integerOf(B::at(page, "protocol")) != 1 || !items.is_array() || items.size() > 100 ||
        !B::holds(db, page, address, serverUserId, localUserId))
        throw StateError(QStringLiteral("Loan identities belong to another company/device/user"));

    for (std::size_t position = 0; position < items.size(); ++position) {
        // Stopping here keeps the merges already committed; the remaining items are left
        // untouched.
        if (stillCurrent && !stillCurrent())
            return;
        const Json &item = items.at(position);
        // Thrown outside the try block, so it ends the page. The number counts from 1: the item at
        // position 0 is reported as merge 1.
        if (!item.is_object())
            throw FormatError(QStringLiteral("Loan identity merge %1 is not an object.").arg(position + 1));
        const Json retired = B::at(item, "retired_id");
        // The JSON type is tested too, so a real such as 5.0 is refused as an id. Without a usable
        // id there is nothing to file an issue under, so this also ends the page.
        const auto retiredId = retired.is_number_integer() ? B::integerOf(retired) : std::nullopt;
        if (!retiredId || *retiredId < 1)
            invalid();
        try {
            validate(item, *retiredId);
            db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
                // Asked once more inside the transaction, just before merge, because things may
                // have changed since the check at the top of the loop.
                if (stillCurrent && !stillCurrent())
                    return;
                merge(txn, item, *retiredId);
            }));
        } catch (const ErpError &) {
            // The failed item's transaction is over by now, so the issue is stored separately from
            // it and the loop goes on. Exceptions other than ErpError are not caught and leave
            // apply.
            B::recordIssue(db, QStringLiteral("loan"), *retiredId, B::issueText(std::current_exception()));
        }
    }
}

} // namespace erp
