#pragma once

#include "database/accounts/money_ledger.h"
#include "database/sqlite/database.h"

namespace erp::test {

// A test's own setup and tampering writes. The handle writes only through a
// Transaction, so each runs in one of its own, as a single statement did.
// Rows written so stand for what older versions and other devices leave:
// the account money ledger takes them in the same transaction, as every
// store's write does.

inline void execute(Database &db, const QString &sql, const QVariantList &args = {})
{
    db.transaction([&](Transaction &txn) {
        txn.execute(sql, args);
        MoneyLedger(txn).settle();
    });
}

inline qint64 insert(Database &db, const QString &table, const QVariantMap &values,
                     ConflictAlgorithm conflict = ConflictAlgorithm::None)
{
    return db.transaction([&](Transaction &txn) {
        const auto result = txn.insert(table, values, conflict);
        MoneyLedger(txn).settle();
        return result;
    });
}

inline int update(Database &db, const QString &table, const QVariantMap &values, const QString &where = {},
                  const QVariantList &whereArgs = {})
{
    return db.transaction([&](Transaction &txn) {
        const auto result = txn.update(table, values, where, whereArgs);
        MoneyLedger(txn).settle();
        return result;
    });
}

inline int remove(Database &db, const QString &table, const QString &where = {}, const QVariantList &whereArgs = {})
{
    return db.transaction([&](Transaction &txn) {
        const auto result = txn.remove(table, where, whereArgs);
        MoneyLedger(txn).settle();
        return result;
    });
}

inline int rawUpdate(Database &db, const QString &sql, const QVariantList &args = {})
{
    return db.transaction([&](Transaction &txn) {
        const auto result = txn.rawUpdate(sql, args);
        MoneyLedger(txn).settle();
        return result;
    });
}

inline qint64 rawInsert(Database &db, const QString &sql, const QVariantList &args = {})
{
    return db.transaction([&](Transaction &txn) {
        const auto result = txn.rawInsert(sql, args);
        MoneyLedger(txn).settle();
        return result;
    });
}

inline void setUserVersion(Database &db, int version)
{
    db.transaction([&](Transaction &txn) { txn.setUserVersion(version); });
}

} // namespace erp::test
