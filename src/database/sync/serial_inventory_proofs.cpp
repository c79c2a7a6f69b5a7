/*
 * Compares serial records field by field and proves, from the local database, that a serial's
 * issue document or a run of purchase movements is already synced. The field lists drive the
 * comparison, which first brings both rows to one shape. The two database checks read through the
 * caller's transaction and share one rule: a document counts only if exactly one synced queue row
 * exists for it and its inflight value is empty. They report failure differently: the issue check
 * throws StateError, while the purchase check returns nullopt when its evidence does not add up.
 */
#include "database/sync/serial_inventory_proofs.h"

#include "database/products/product_consolidation_store.h"
#include "database/sqlite/transaction.h"
#include "database/sync/download_value.h"
#include "database/sync/offline_document_item_store.h"
#include "utils/erp_error.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

bool isDateField(const QString &field)
{
    return field == QLatin1String("purchase_date") || field == QLatin1String("warranty_start_date") ||
           field == QLatin1String("warranty_end_date");
}

// A null and an empty inflight value both count as no envelope.
bool hasEnvelope(const Row &queueRow)
{
    const QVariant inflight = queueRow.value(key("inflight"));
    return !inflight.isNull() && !inflight.toString().isEmpty();
}

std::optional<double> number(const QVariant &value)
{
    if (!DownloadValue::isNumber(value))
        return std::nullopt;
    return value.toDouble();
}

} // namespace

// created_at must stay last: comparedFields drops the final entry by position, not by name.
const QStringList &SerialInventoryProofs::recordFields()
{
    static const QStringList fields{key("product_id"),       key("serial_number"),       key("barcode"),
                                    key("purchase_bill_id"), key("purchase_item_id"),    key("purchase_number"),
                                    key("branch"),           key("purchase_date"),       key("status"),
                                    key("sale_bill_id"),     key("sale_bill_number"),    key("customer_id"),
                                    key("customer_name"),    key("service_job_card_id"), key("service_job_card_number"),
                                    key("warranty_months"),  key("warranty_start_date"), key("warranty_end_date"),
                                    key("created_at")};
    return fields;
}

// Takes the 19 record fields without the last, leaving 18, so a field added before created_at is
// compared automatically.
const QStringList &SerialInventoryProofs::comparedFields()
{
    static const QStringList fields = recordFields().mid(0, recordFields().size() - 1);
    return fields;
}

const QStringList &SerialInventoryProofs::issueFields()
{
    static const QStringList fields{
        key("status"),        key("sale_bill_id"),        key("sale_bill_number"),       key("customer_id"),
        key("customer_name"), key("service_job_card_id"), key("service_job_card_number")};
    return fields;
}

// Gives every compared field a value, so a missing field and a null one compare alike and
// differingFields can look up each field in both rows.
Row SerialInventoryProofs::_comparable(const Row &record)
{
    Row out;
    for (const QString &field : comparedFields()) {
        QVariant value = record.contains(field) ? record.value(field) : DownloadValue::null();
        if (isDateField(field)) {
            QString text = value.isNull() ? QString() : value.toString();
            // Only the day counts: "2024-03-05T10:30:00" becomes "2024-03-05". Shorter text stays
            // whole, and a null or missing date ends up equal to an empty one.
            if (text.size() >= 10)
                text = text.left(10);
            value = text;
        }
        out.insert(field, value);
    }
    return out;
}

// Returns the names in comparedFields order; an empty list means the records agree.
QStringList SerialInventoryProofs::differingFields(const Row &left, const Row &right)
{
    const Row a = _comparable(left);
    const Row b = _comparable(right);
    QStringList out;
    for (const QString &field : comparedFields()) {
        const QVariant &leftValue = a[field];
        const QVariant &rightValue = b[field];
        // Values of one storage class that are equal hash alike; only the
        // rest needs the canonical comparison.
        if (leftValue.metaType() == rightValue.metaType() && leftValue == rightValue)
            continue;
        // One-field rows tie the matcher's answer to this field alone.
        if (!OfflineDocumentItemStore::matchesFields(Row{{field, leftValue}}, Row{{field, rightValue}}))
            out.append(field);
    }
    return out;
}

// Turns the server's document id into the local one and writes it to row only after every check
// has passed, so a throw leaves row untouched. A sale id takes precedence over a job card id. A
// serial with neither goes the job way, where a null server id equals nothing in SQL and ends in
// the waiting error.
void SerialInventoryProofs::_resolveIssueDocument(Transaction &txn, const Row &serial, Row &row, qint64 targetProductId)
{
    const bool sale = !serial.value(key("sale_bill_id")).isNull();
    const QString entity = sale ? key("sale") : key("job");
    const QVariant serverId = serial.value(sale ? key("sale_bill_id") : key("service_job_card_id"));
    const Rows queue = txn.rawQuery(QStringLiteral("SELECT local_id, inflight FROM offline_sync_queue "
                                                   "WHERE entity = ? AND server_id = ? AND status = 'synced'"),
                                    {entity, serverId});
    if (queue.size() != 1 || hasEnvelope(queue.first()))
        throw StateError(QStringLiteral("Waiting for the serial issue invoice or Job Card"));
    const qint64 localId = queue.first().value(key("local_id")).toLongLong();

    const Rows documents =
        sale ? txn.rawQuery(QStringLiteral("SELECT bill_number AS number, bill_status AS status, customer_id, "
                                           "customer_name FROM bills WHERE id = ?"),
                            {localId})
             : txn.rawQuery(QStringLiteral("SELECT job_card_number AS number, job_status AS status "
                                           "FROM service_job_cards WHERE id = ?"),
                            {localId});
    if (documents.size() != 1)
        throw StateError(QStringLiteral("Serial issue document is missing"));
    const Row &document = documents.first();

    const Rows lines =
        sale ? txn.rawQuery(QStringLiteral("SELECT id FROM bill_items WHERE bill_id = ? AND product_id = ?"),
                            {localId, targetProductId})
             : txn.rawQuery(QStringLiteral("SELECT serial_number FROM service_job_card_parts "
                                           "WHERE job_card_id = ? AND product_id = ?"),
                            {localId, targetProductId});
    // The null test matters because a null number on both sides would read as two equal empty
    // strings. The lines prove that the document really carries the target product.
    const QVariant serverNumber = serial.value(sale ? key("sale_bill_number") : key("service_job_card_number"));
    bool accepted = !serverNumber.isNull() && serverNumber.toString() == document.value(key("number")).toString() &&
                    !lines.isEmpty();
    if (accepted && sale)
        accepted = document.value(key("status")).toString() == QLatin1String("ACTIVE");
    if (accepted && !sale) {
        accepted = document.value(key("status")).toString() != QLatin1String("Cancelled");
        const QString serialNumber = serial.value(key("serial_number")).toString();
        bool listed = false;
        for (const Row &line : lines) {
            // One part line can hold several serials. "SN1, SN2" splits into "SN1" and " SN2",
            // hence the trim; whole pieces are compared, so "SN1" does not match "SN10".
            for (const QString &piece : line.value(key("serial_number")).toString().split(QLatin1Char(','))) {
                if (piece.trimmed() == serialNumber)
                    listed = true;
            }
        }
        accepted = accepted && listed;
    }
    if (!accepted)
        throw StateError(QStringLiteral("Serial issue document or its product differs"));

    if (sale) {
        row.insert(key("sale_bill_id"), localId);
        row.insert(key("customer_id"), document.value(key("customer_id")));
        const QVariant name = document.value(key("customer_name"));
        row.insert(key("customer_name"), name.isNull() ? QString() : name.toString());
    } else {
        row.insert(key("service_job_card_id"), localId);
    }
}

// Returns the local purchase bills that fully explain the stock change since the recorded state.
// Movements must form an unbroken chain from the recorded stock to the product's present stock,
// and serials outside those bills must be unchanged. The result nullopt means not proven, and one
// odd movement is enough for it.
std::optional<QSet<qint64>> SerialInventoryProofs::_acknowledgedPurchaseAdvance(
    Transaction &txn, qint64 targetProductId, const Row &product, const std::optional<Row> &state,
    const nlohmann::ordered_json &serialRows, const QString &address, qint64 serverUserId, qint64 localUserId)
{
    const QSet<QString> &columns = txn.columnSet(key("stock_history"));
    // Checked before the movement query, which names these columns and would fail without them.
    for (const char *column : {"id", "product_id", "entry_type", "reference_type", "reference_id", "reference_number",
                               "quantity_change", "stock_before", "stock_after"}) {
        if (!columns.contains(key(column)))
            return std::nullopt;
    }
    if (state && state->value(key("local_product_id")).toLongLong() != targetProductId)
        return std::nullopt;

    // Without a recorded cursor the walk starts at id 0 and covers the product's whole history.
    const QVariant cursor = state ? state->value(key("movement_cursor")) : QVariant();
    const Rows movements = txn.rawQuery(
        QStringLiteral("SELECT id, entry_type, reference_type, reference_id, reference_number, quantity_change, "
                       "stock_before, stock_after FROM stock_history WHERE product_id = ? AND id > ? ORDER BY id"),
        {targetProductId, cursor.isNull() ? 0 : cursor.toLongLong()});
    if (movements.isEmpty())
        return std::nullopt;

    // Carries the expected stock along the chain. From a recorded 5, a purchase of 3 must show 5
    // before and 8 after, and the next movement must start at 8.
    double running = state ? state->value(key("stock")).toDouble() : 0;
    QSet<qint64> bills;
    for (const Row &movement : movements) {
        const std::optional<qint64> billId = DownloadValue::isNumber(movement.value(key("reference_id")))
                                                 ? DownloadValue::integer(movement.value(key("reference_id")))
                                                 : std::nullopt;
        // A missing or unusable reference becomes 0 and is refused by the test below. A repeated
        // bill is refused too, since each movement is compared with the bill's whole quantity.
        const qint64 bill = billId.value_or(0);
        if (movement.value(key("entry_type")).toString() != QLatin1String("PURCHASE") ||
            movement.value(key("reference_type")).toString() != QLatin1String("PURCHASE_BILL") || bill < 1 ||
            bills.contains(bill))
            return std::nullopt;
        bills.insert(bill);
        const std::optional<double> change = number(movement.value(key("quantity_change")));
        const std::optional<double> before = number(movement.value(key("stock_before")));
        const std::optional<double> after = number(movement.value(key("stock_after")));
        if (!change || *change <= 0 || std::floor(*change) != *change || !before || !after || *before != running ||
            *after != running + *change)
            return std::nullopt;

        const Rows queue = txn.rawQuery(
            QStringLiteral("SELECT inflight FROM offline_sync_queue WHERE entity = 'purchase' AND local_id = ? AND "
                           "status = 'synced' AND baseline = 0 AND server_id IS NOT NULL AND download_historical = 0"),
            {bill});
        if (queue.size() != 1 || hasEnvelope(queue.first()))
            return std::nullopt;
        const Rows purchase = txn.rawQuery(
            QStringLiteral("SELECT bill_status, purchase_number FROM purchase_bills WHERE id = ?"), {bill});
        if (purchase.size() != 1 ||
            purchase.first().value(key("bill_status")).toString() == QLatin1String("CANCELLED") ||
            purchase.first().value(key("purchase_number")).toString() !=
                movement.value(key("reference_number")).toString())
            return std::nullopt;
        const Rows lines = txn.rawQuery(
            QStringLiteral("SELECT id, quantity FROM purchase_items WHERE purchase_bill_id = ? AND product_id = ?"),
            {bill, targetProductId});
        // The bill may list the product on several lines: 2 and 1 together must equal a movement
        // of 3.
        double quantity = 0;
        for (const Row &line : lines)
            quantity += line.value(key("quantity")).toDouble();
        if (lines.isEmpty() || quantity != *change)
            return std::nullopt;
        for (const Row &line : lines) {
            // The returned value is not used, and nothing here catches an exception, so one would
            // leave this method instead of becoming nullopt.
            OfflineDocumentItemStore::resolve(txn, address, key("purchase"), line.value(key("id")).toLongLong(),
                                              localUserId, bill, serverUserId);
        }
        running = *after;
    }
    // Catches stock that changed without a history entry.
    if (running != product.value(key("stock")).toDouble())
        return std::nullopt;

    // Sets aside serials of the proven bills and keeps the rest, including those with a null bill.
    // With bill 12 proven, serials of bill 12 drop out and those of bill 7 stay. The ids compared
    // are local ones, so serialRows must carry local bill ids.
    nlohmann::ordered_json others = nlohmann::ordered_json::array();
    for (const auto &serial : serialRows) {
        const auto &bill = serial.at("purchase_bill_id");
        if (!bill.is_number_integer() || !bills.contains(bill.get<qint64>()))
            others.push_back(serial);
    }
    // The rest must hash to the recorded value; with no recorded state there must be no other
    // serials.
    if (state ? ProductConsolidationStore::hash(others) != state->value(key("local_hash")).toString() : !others.empty())
        return std::nullopt;
    return bills;
}

// Recognizes messages by their opening words, case included, so rewording either prefix where
// messages are made breaks the match. A null message gives false.
bool SerialInventoryProofs::_serialIssue(const QVariant &message)
{
    const QString text = message.toString();
    return text.startsWith(QLatin1String("Serial inventory requires reconciliation")) ||
           text.startsWith(QLatin1String("Serial inventory:"));
}

} // namespace erp
