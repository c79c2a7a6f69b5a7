#pragma once

#include "database/sqlite/database.h"

namespace erp::test {

// A test's own setup and tampering writes. The handle writes only through a
// Transaction, so each runs in one of its own, as a single statement did.

inline void execute(Database &db, const QString &sql, const QVariantList &args = {})
{
    db.transaction([&](Transaction &txn) { txn.execute(sql, args); });
}

inline qint64 insert(Database &db, const QString &table, const QVariantMap &values,
                     ConflictAlgorithm conflict = ConflictAlgorithm::None)
{
    return db.transaction([&](Transaction &txn) { return txn.insert(table, values, conflict); });
}

inline int update(Database &db, const QString &table, const QVariantMap &values, const QString &where = {},
                  const QVariantList &whereArgs = {})
{
    return db.transaction([&](Transaction &txn) { return txn.update(table, values, where, whereArgs); });
}

inline int remove(Database &db, const QString &table, const QString &where = {}, const QVariantList &whereArgs = {})
{
    return db.transaction([&](Transaction &txn) { return txn.remove(table, where, whereArgs); });
}

inline int rawUpdate(Database &db, const QString &sql, const QVariantList &args = {})
{
    return db.transaction([&](Transaction &txn) { return txn.rawUpdate(sql, args); });
}

inline qint64 rawInsert(Database &db, const QString &sql, const QVariantList &args = {})
{
    return db.transaction([&](Transaction &txn) { return txn.rawInsert(sql, args); });
}

inline void setUserVersion(Database &db, int version)
{
    db.transaction([&](Transaction &txn) { txn.setUserVersion(version); });
}

} // namespace erp::test
