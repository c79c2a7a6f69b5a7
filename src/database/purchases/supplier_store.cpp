/*
 * Reads and writes the supplier master and checks credit days and opening balance before a row is
 * stored. Insert and update both pass their map through checkedSupplier, which refuses bad values
 * and leaves a row of real columns without an id; only then does a transaction open for the write.
 * supplierCreditDays reads the term back through the caller's reader.
 */
#include "database/purchases/supplier_store.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/transaction.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"

#include <cmath>

namespace erp {

namespace {

const QString kSuppliers = QStringLiteral("suppliers");
const QString kCreditDays = QStringLiteral("credit_days");

QVariantMap checkedSupplier(const SqlReader &reader, const QVariantMap &supplier)
{
    SupplierStore::validateCreditDays(supplier.value(kCreditDays));
    const std::optional<double> opening = InputBounds::numberOf(supplier.value(QStringLiteral("opening_balance")));
    if (opening && !std::isnan(*opening) && !InputBounds::isWithinAmountLimit(*opening))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Opening balance")));
    // Only the table's own columns reach the statement, so a map key never
    // becomes SQL text.
    QVariantMap row = reader.knownColumnsOnly(kSuppliers, supplier);
    // The id never comes from the map: an insert gets a new one and an update uses its own
    // argument, so an edit cannot renumber a supplier.
    row.remove(QStringLiteral("id"));
    return row;
}

} // namespace

Rows SupplierStore::getSuppliers() const
{
    QueryOptions options;
    options.where = QStringLiteral("is_active = ?");
    options.whereArgs = {1};
    options.orderBy = QStringLiteral("name COLLATE NOCASE ASC");
    return m_database.query(kSuppliers, options);
}

qint64 SupplierStore::insertSupplier(const QVariantMap &supplier)
{
    const QVariantMap row = checkedSupplier(m_database, supplier);
    return m_database.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) { return txn.insert(kSuppliers, row); }));
}

int SupplierStore::updateSupplier(qint64 supplierId, const QVariantMap &supplier)
{
    const QVariantMap row = checkedSupplier(m_database, supplier);
    // A map holding nothing but an id or unknown keys leaves no column to set, so no statement is
    // run.
    if (row.isEmpty())
        return 0;
    return m_database.transaction(MoneyLedger::settledAfter(
        [&](Transaction &txn) { return txn.update(kSuppliers, row, QStringLiteral("id = ?"), {supplierId}); }));
}

void SupplierStore::validateCreditDays(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return;
    // The type is tested before the value because toLongLong would also turn the text "30" or a
    // boolean into a number.
    const int type = value.metaType().id();
    const bool integer = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
                         type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::Long;
    if (integer) {
        const qint64 days = value.toLongLong();
        if (days >= 0 && days <= 3650)
            return;
    }
    throw StateError(QStringLiteral("Supplier due days must be a whole number from 0 to 3650, or blank."));
}

std::optional<qint64> SupplierStore::supplierCreditDays(const SqlReader &reader, qint64 supplierId)
{
    const Rows rows =
        reader.rawQuery(QStringLiteral("SELECT credit_days FROM suppliers WHERE id = ? LIMIT 1"), {supplierId});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariant days = rows.first().value(kCreditDays);
    // A blank term stays none and does not become 0, which is a valid term of its own: due on the
    // purchase date.
    if (!days.isValid() || days.isNull())
        return std::nullopt;
    // Going through double accepts a number stored as a real and cuts off its fraction, so 30.9
    // gives 30.
    return static_cast<qint64>(days.toDouble());
}

} // namespace erp
