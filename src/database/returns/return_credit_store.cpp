/*
 * Allocates the credit of a posted return note to a bill, with amounts held in whole paise. No
 * running balance is kept here: the unused credit of a note and the credit applied to a bill are
 * both summed from the allocation rows whenever they are needed. An allocation does its checks and
 * its insert inside one immediate transaction and reads the sums through that same transaction.
 * The request key makes a repeated request answer with the id of the row already stored.
 */
#include "database/returns/return_credit_store.h"

#include "database/accounts/money_ledger.h"

#include "database/returns/return_source_reads.h"
#include "database/returns/return_store.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/json_writer.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

const QString kTable = QStringLiteral("return_credit_allocations");

// The anchors cover the whole key: 16 to 80 ASCII letters, digits or hyphens. An empty key fails.
bool validKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9-]{16,80}$"));
    return pattern.match(key).hasMatch();
}

Row postedNote(const SqlReader &db, qint64 returnId)
{
    // A missing table is treated as no rows, so it ends in the same StateError as an unknown id or
    // a note in another state.
    const Rows rows =
        db.tableExists(QStringLiteral("document_returns"))
            ? db.rawQuery(QStringLiteral("SELECT * FROM document_returns WHERE id = ? AND state = 'posted' "
                                         "LIMIT 2"),
                          {returnId})
            : Rows{};
    if (rows.size() != 1)
        throw StateError(QStringLiteral("Posted return note was not found"));
    return rows.first();
}

bool everyBranch(const Actor &actor)
{
    return AllBranches::is(actor.branchScope);
}

} // namespace

// Filters that are set are joined with AND, and with none set every allocation is returned. Each
// condition and its bound value must be added in the same step, because the placeholders are
// filled by position.
Rows ReturnCreditStore::allocations(std::optional<ReturnKind> kind, std::optional<qint64> returnId,
                                    std::optional<qint64> targetId) const
{
    if (!m_db.tableExists(kTable))
        return {};
    QStringList where;
    QVariantList args;
    if (kind) {
        where << QStringLiteral("kind = ?");
        args << returnKindName(*kind);
    }
    if (returnId) {
        where << QStringLiteral("return_id = ?");
        args << *returnId;
    }
    if (targetId) {
        where << QStringLiteral("target_id = ?");
        args << *targetId;
    }
    QString sql = QStringLiteral("SELECT * FROM return_credit_allocations");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return m_db.rawQuery(sql + QStringLiteral(" ORDER BY id"), args);
}

// Credit of the note less all its allocations: 50000 paise with allocations of 20000 and 5000
// leaves 25000. Throws StateError when the note is not posted.
qint64 ReturnCreditStore::availablePaise(qint64 returnId) const
{
    const Row note = postedNote(m_db, returnId);
    qint64 used = 0;
    for (const Row &row : allocations(std::nullopt, returnId))
        used += RowValue::integer(row, QStringLiteral("amount_paise"));
    return RowValue::integer(note, QStringLiteral("credit_paise")) - used;
}

qint64 ReturnCreditStore::appliedPaise(ReturnKind kind, qint64 targetId) const
{
    if (!m_db.tableExists(kTable))
        return 0;
    // The kind must be matched along with the id, since a target is identified by both. COALESCE
    // turns the null sum of no rows into 0.
    return m_db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(amount_paise), 0) FROM return_credit_allocations "
                               "WHERE kind = ? AND target_id = ?"),
                {returnKindName(kind), targetId})
        .toLongLong();
}

qint64 ReturnCreditStore::apply(Database &db, const ReturnCreditRequest &request)
{
    // The checks and the insert must form a unit of their own, so a caller already in a
    // transaction is refused.
    if (db.inTransaction())
        throw StateError(QStringLiteral("Credit allocation requires its own transaction"));
    // The note id is not checked here; postedNote throws later if no posted note has it.
    if (request.amountPaise <= 0 || request.actor.userId <= 0 || request.targetId <= 0 ||
        !validKey(request.requestKey)) {
        throw ArgumentError(QStringLiteral("Invalid return credit allocation"));
    }
    // Milliseconds become microseconds, so 1500 becomes 1500000.
    const QString allocationDate = Timestamp::fromMicroseconds(request.date.toMSecsSinceEpoch() * 1000);
    // This text is stored and compared on a retry, so the order and format of its entries must
    // stay stable, or a retry of an older request would be rejected. The date is included, so a
    // retry must send the same one.
    nlohmann::ordered_json body = nlohmann::ordered_json::array();
    body.push_back(request.returnId);
    body.push_back(request.targetId);
    body.push_back(request.amountPaise);
    body.push_back(request.actor.userId);
    body.push_back(allocationDate.toStdString());
    const QString requestBody = JsonWriter::text(body);

    // Immediate mode takes SQLite's write lock at the start, so no other connection can spend the
    // same credit between the balance checks and the insert.
    return db.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) -> qint64 {
            if (request.authorize)
                request.authorize();
            const Rows stored = txn.rawQuery(
                QStringLiteral("SELECT id, request_body, branch FROM return_credit_allocations WHERE request_key = ?"),
                {request.requestKey});
            // A known key with the same body returns the earlier id before any balance check, so a
            // retry succeeds even if that allocation used up the credit. A different body under
            // the key is an error.
            if (!stored.isEmpty()) {
                const Row &row = stored.first();
                if (RowValue::text(row, QStringLiteral("request_body")) != requestBody)
                    throw StateError(QStringLiteral("Request key belongs to another allocation"));
                // The retry path returns before the note's branch check below, so it needs its own
                // check against the stored branch.
                if (!everyBranch(request.actor) &&
                    RowValue::text(row, QStringLiteral("branch")) != request.actor.branchScope) {
                    throw StateError(QStringLiteral("Credit allocation belongs to another branch"));
                }
                return RowValue::integer(row, QStringLiteral("id"));
            }

            const Row note = postedNote(txn, request.returnId);
            // Any kind other than "sale" is handled as a purchase. The result selects the party
            // and date columns read from the bill.
            const ReturnKind kind = RowValue::text(note, QStringLiteral("kind")) == QLatin1String("sale")
                                        ? ReturnKind::sale
                                        : ReturnKind::purchase;
            const QString branch = RowValue::text(note, QStringLiteral("branch"));
            if (!everyBranch(request.actor) && request.actor.branchScope != branch)
                throw StateError(QStringLiteral("Return credit belongs to another branch"));

            const ReturnSourceReads target(txn, kind, request.targetId);
            const std::optional<Row> bill = target.bill();
            if (!bill)
                throw StateError(QStringLiteral("Target bill was not found"));
            const qint64 partyId = RowValue::integer(note, QStringLiteral("party_id"));
            if (RowValue::integer(*bill, target.tables().partyColumn) != partyId ||
                RowValue::text(*bill, QStringLiteral("branch")) != branch) {
                throw StateError(QStringLiteral("Return credit must stay with the same party and branch"));
            }
            if (RowValue::text(*bill, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED"))
                throw StateError(QStringLiteral("Cancelled bills cannot use return credit"));
            const auto returnDate = IsoDate::parseDateTime(note.value(QStringLiteral("return_date")));
            const auto billDate = IsoDate::parseDateTime(bill->value(target.tables().dateColumn));
            // Unreadable dates are refused, as is a date earlier than either document; an equal
            // moment is accepted.
            if (!returnDate || !billDate || request.date < *returnDate || request.date < *billDate)
                throw StateError(QStringLiteral("Allocation date must follow both the bill and return"));

            // Built on the open transaction, so its sums belong to the same unit of work as the
            // insert.
            const ReturnCreditStore credits(txn);
            if (request.amountPaise > credits.availablePaise(request.returnId))
                throw StateError(QStringLiteral("Insufficient unused return credit"));
            const qint64 net = Money::toPaise(
                ReturnStore(txn).netTotal(kind, request.targetId, bill->value(QStringLiteral("grand_total"))));
            // With a net of 100000 paise, 60000 paid and 15000 already applied, 25000 remains: a
            // request for 25000 passes and one for 25001 is refused.
            const qint64 remaining = net - target.paidPaise(*bill) - credits.appliedPaise(kind, request.targetId);
            if (remaining < request.amountPaise)
                throw StateError(QStringLiteral("Credit allocation exceeds the remaining bill due"));

            // Party and branch are copied from the note, after the bill was found to match both.
            // The stored branch is what a later retry is checked against.
            const qint64 id = txn.insert(kTable, {{QStringLiteral("request_key"), request.requestKey},
                                                  {QStringLiteral("request_body"), requestBody},
                                                  {QStringLiteral("return_id"), request.returnId},
                                                  {QStringLiteral("kind"), returnKindName(kind)},
                                                  {QStringLiteral("target_id"), request.targetId},
                                                  {QStringLiteral("party_id"), partyId},
                                                  {QStringLiteral("branch"), branch},
                                                  {QStringLiteral("amount_paise"), request.amountPaise},
                                                  {QStringLiteral("allocation_date"), allocationDate},
                                                  {QStringLiteral("actor_id"), request.actor.userId}});
            // Authorization is asked again after the insert but still inside the transaction, so a
            // refusal by exception leaves before the id is returned.
            if (request.authorize)
                request.authorize();
            return id;
        }),
        Database::TransactionMode::Immediate);
}

} // namespace erp
