/*
 * Adds, deletes and lists the labour lines of job cards. Both changes ask ServiceJobCardPartStore
 * whether the card may still be edited, inside the transaction that makes the change, so the check
 * and the write see the same card state.
 */
#include "database/service/service_job_card_labour_store.h"

#include "database/accounts/money_ledger.h"

#include "database/service/service_job_card_part_store.h"
#include "utils/erp_error.h"
#include "utils/row_value.h"

namespace erp {

namespace {

const QString kLabour = QStringLiteral("service_job_card_labour");

} // namespace

qint64 ServiceJobCardLabourStore::insertServiceJobCardLabour(const QVariantMap &labour)
{
    const QSet<QString> &columns = m_database.columnSet(kLabour);
    for (auto it = labour.cbegin(); it != labour.cend(); ++it) {
        // One unknown key refuses the whole line, before a transaction is opened.
        if (!columns.contains(it.key()))
            throw ArgumentError(QStringLiteral("Labour has no field named \"%1\".").arg(it.key()));
    }
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        ServiceJobCardPartStore::assertWorkEditable(txn, RowValue::integer(labour, QStringLiteral("job_card_id")));
        // Abort makes a conflicting row fail instead of replacing a line that is already there.
        return txn.insert(kLabour, labour, ConflictAlgorithm::Abort);
    }));
}

int ServiceJobCardLabourStore::deleteServiceJobCardLabour(qint64 labourId)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<Row> row = RowValue::first(txn.rawQuery(
            QStringLiteral("SELECT job_card_id FROM service_job_card_labour WHERE id = ? LIMIT 1"), {labourId}));
        if (!row)
            return 0;
        // The caller gives only the line's id, so the card to check comes from the stored row.
        ServiceJobCardPartStore::assertWorkEditable(txn, RowValue::integer(*row, QStringLiteral("job_card_id")));
        return txn.remove(kLabour, QStringLiteral("id = ?"), {labourId});
    }));
}

Rows ServiceJobCardLabourStore::getServiceJobCardLabour(qint64 jobCardId)
{
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM service_job_card_labour WHERE job_card_id = ? ORDER BY id ASC"), {jobCardId});
}

} // namespace erp
