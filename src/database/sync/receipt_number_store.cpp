/*
 * Decides whether a local payment keeps its own receipt number when the server knows it under
 * another one. The lookup for a colliding number only reads, while the check on a downloaded
 * customer receipt compares the payment details and may write a pair to offline_receipt_numbers.
 * Both work on the reader or transaction the caller passes in. Disagreement in anything but the
 * number, or in a pair already stored, ends in a StateError rather than an overwrite.
 */
#include "database/sync/receipt_number_store.h"

#include "database/sqlite/transaction.h"
#include "database/sync/download_value.h"
#include "database/sync/offline_document_item_store.h"
#include "utils/erp_error.h"

namespace erp {

namespace {

// Internal bills are held in bill_id as negative numbers, minus the offset minus the row id. So
// -1000000007 is row 7 of esavai_bills and -2000000007 is row 7 of developer_sales.
constexpr qint64 kEsavaiOffset = 1000000000;
constexpr qint64 kDeveloperSaleOffset = 2000000000;

const QString kDetailsChanged =
    QStringLiteral("Receipt numbers differ and payment details changed; original receipt retained for review");

// Null and empty text both count as no upload under way.
bool inflightSet(const QVariant &value)
{
    return !DownloadValue::isNull(value) && !value.toString().isEmpty();
}

// Whether the receipt's internal bill exists once and belongs to its customer.
bool internalLinkConfirmed(const SqlReader &txn, const Row &local, qint64 bill)
{
    // The ranges meet at -2000000000: -1999999999 still decodes to esavai_bills row 999999999,
    // while -2000000000 gives developer_sales row 0, which the id check below refuses.
    const bool developerSale = bill < -1999999999;
    const qint64 id = developerSale ? -bill - kDeveloperSaleOffset : -bill - kEsavaiOffset;
    const QString table = developerSale ? QStringLiteral("developer_sales") : QStringLiteral("esavai_bills");
    // The table is looked up first, so a database without it yields an unconfirmed link instead of
    // a failing query.
    if (id <= 0 || !txn.tableExists(table))
        return false;
    const Rows rows = txn.rawQuery(
        QStringLiteral("SELECT customer_id FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(table)), {id});
    return rows.size() == 1 && DownloadValue::same(rows.first().value(QStringLiteral("customer_id")),
                                                   local.value(QStringLiteral("customer_id")));
}

} // namespace

std::optional<qint64> ReceiptNumberStore::acknowledgedCollision(const SqlReader &txn, const QString &entity,
                                                                qint64 serverPaymentId, const QString &receiptNumber)
{
    QString table;
    if (entity == QStringLiteral("payment"))
        table = QStringLiteral("customer_payments");
    else if (entity == QStringLiteral("supplier-payment"))
        table = QStringLiteral("supplier_payments");
    else
        throw ArgumentError(QStringLiteral("entity"));
    // The left join keeps payments that have no queue row, so they still count as holders of the
    // number. Two rows are enough to tell a single match from an ambiguous one.
    const Rows rows = txn.rawQuery(
        QStringLiteral("SELECT p.id, q.server_id, q.status, q.inflight FROM %1 p LEFT JOIN offline_sync_queue q "
                       "ON q.entity = ? AND q.local_id = p.id "
                       "WHERE lower(trim(p.receipt_number)) = lower(trim(?)) LIMIT 2")
            .arg(SqlReader::quoteIdentifier(table)),
        {entity, receiptNumber});
    if (rows.size() != 1)
        return std::nullopt;
    const Row &row = rows.first();
    const QVariant serverId = row.value(QStringLiteral("server_id"));
    // Only a value stored as a 64-bit integer counts as a server id; the null of a payment without
    // a queue row gives none.
    const auto id =
        serverId.metaType().id() == QMetaType::LongLong ? std::optional<qint64>(serverId.toLongLong()) : std::nullopt;
    // A payment already bound to this same server id is no collision, and one that is unsynced or
    // has an upload in flight has no settled identity to report.
    if (!id || *id <= 0 || *id == serverPaymentId ||
        row.value(QStringLiteral("status")).toString() != QStringLiteral("synced") ||
        inflightSet(row.value(QStringLiteral("inflight")))) {
        return std::nullopt;
    }
    return row.value(QStringLiteral("id")).toLongLong();
}

bool ReceiptNumberStore::preserveOriginal(Transaction &txn, qint64 localPaymentId, qint64 serverPaymentId,
                                          const Row &serverData)
{
    // The missing row, a missing field and a differing field all raise the same message.
    const Rows rows = txn.rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE id = ?"), {localPaymentId});
    if (rows.isEmpty())
        throw StateError(kDetailsChanged);
    const Row &local = rows.first();
    const QString billKey = QStringLiteral("bill_id");
    const QString numberKey = QStringLiteral("receipt_number");
    const QVariant localBill = local.value(billKey);
    const bool localInternal = localBill.metaType().id() == QMetaType::LongLong && localBill.toLongLong() < -999999999;
    // The local receipt points at an internal bill while the download names no bill, so letting
    // the download write would lose the link.
    const bool unmatchedLink = localInternal && DownloadValue::isNull(serverData.value(billKey));
    const bool confirmed = unmatchedLink && internalLinkConfirmed(txn, local, localBill.toLongLong());
    const bool sameNumber = DownloadValue::same(local.value(numberKey, DownloadValue::null()),
                                                serverData.value(numberKey, DownloadValue::null()));
    // With equal numbers and no link at risk there is nothing to keep, so the download may write
    // the row.
    if (sameNumber && !unmatchedLink)
        return false;

    static const QStringList compared = {
        QStringLiteral("customer_id"),  QStringLiteral("bill_id"),          QStringLiteral("payment_date"),
        QStringLiteral("branch"),       QStringLiteral("financial_year"),   QStringLiteral("amount"),
        QStringLiteral("payment_mode"), QStringLiteral("reference_number"), QStringLiteral("notes"),
    };
    Row expected;
    for (const QString &field : compared) {
        // Both rows must carry each compared field; an absent one is refused instead of being
        // compared as an empty value.
        if (!serverData.contains(field) || !local.contains(field))
            throw StateError(kDetailsChanged);
        expected.insert(field, serverData.value(field));
    }
    // A confirmed internal link stands in for the server's null bill, so that difference alone
    // does not fail the comparison. An unconfirmed one leaves the null in place to be compared
    // with the local bill.
    if (confirmed)
        expected.insert(billKey, localBill);
    if (!OfflineDocumentItemStore::matchesFields(local, expected))
        throw StateError(kDetailsChanged);

    const auto numberText = [&](const QVariant &value) {
        return DownloadValue::isNull(value) ? QString() : value.toString();
    };
    const QString localNumber = numberText(local.value(numberKey));
    const QString serverNumber = numberText(serverData.value(numberKey));
    // An unmatched link skips the early return above, so this point can be reached even when
    // neither side has a number.
    if (localNumber.isEmpty() || serverNumber.isEmpty())
        throw StateError(QStringLiteral("Receipt number is missing; original payment retained"));
    // Here the row is kept for its bill link alone; the numbers agree, so no pair is written.
    if (localNumber == serverNumber)
        return true;
    // Searching by either id also finds a pair that ties one of these payments to a different
    // partner, which can give two rows.
    const Rows pairs = txn.rawQuery(QStringLiteral("SELECT * FROM offline_receipt_numbers "
                                                   "WHERE local_payment_id = ? OR server_payment_id = ?"),
                                    {localPaymentId, serverPaymentId});
    if (pairs.isEmpty()) {
        txn.rawInsert(QStringLiteral("INSERT INTO offline_receipt_numbers (local_payment_id, server_payment_id, "
                                     "local_number, server_number) VALUES (?, ?, ?, ?)"),
                      {localPaymentId, serverPaymentId, localNumber, serverNumber});
        return true;
    }
    const Row &pair = pairs.first();
    // Downloading the same receipt again finds its own pair unchanged and writes nothing.
    if (pairs.size() == 1 && pair.value(QStringLiteral("local_payment_id")).toLongLong() == localPaymentId &&
        pair.value(QStringLiteral("server_payment_id")).toLongLong() == serverPaymentId &&
        pair.value(QStringLiteral("local_number")).toString() == localNumber &&
        pair.value(QStringLiteral("server_number")).toString() == serverNumber) {
        return true;
    }
    throw StateError(QStringLiteral("Receipt number mapping changed; review required"));
}

} // namespace erp
