#pragma once

#include "database/sqlite/sql_reader.h"

namespace erp {

enum class ConflictAlgorithm { None, Rollback, Abort, Fail, Ignore, Replace };

// What can write: only a Transaction, or the AutoCommitWrites handed out by
// Database::writeOutsideTransaction. Database itself is a SqlReader, so a
// write on it does not compile. Every value is a bound parameter; identifiers
// that vary are quoted.
class SqlExecutor : public SqlReader {
public:
    // Runs one statement (or, without arguments, several separated by ';').
    void execute(const QString &sql, const QVariantList &args = {});
    // Runs one statement and answers the number of rows it changed.
    int rawUpdate(const QString &sql, const QVariantList &args = {});
    // Runs one INSERT and answers the new row id (0 when nothing was inserted).
    qint64 rawInsert(const QString &sql, const QVariantList &args = {});

    // Answers the new row id; 0 when the conflict rule IGNORE skipped the row.
    qint64 insert(const QString &table, const QVariantMap &values,
                  ConflictAlgorithm conflict = ConflictAlgorithm::None);
    // Inserts the row and answers it as the file keeps it: every column, with
    // defaults and column affinity applied (INSERT ... RETURNING *).
    Row insertReturningRow(const QString &table, const QVariantMap &values);
    // Inserts the rows in their order; a run of rows with the same keys is
    // one multi-row INSERT, so a document's lines cost one statement.
    void insertAll(const QString &table, const QList<QVariantMap> &rows,
                   ConflictAlgorithm conflict = ConflictAlgorithm::None);
    int update(const QString &table, const QVariantMap &values, const QString &where = {},
               const QVariantList &whereArgs = {}, ConflictAlgorithm conflict = ConflictAlgorithm::None);
    int remove(const QString &table, const QString &where = {}, const QVariantList &whereArgs = {});

    void setUserVersion(int version);

protected:
    using SqlReader::SqlReader;
    static QString insertStatement(const QString &table, const QVariantMap &values, ConflictAlgorithm conflict,
                                   QVariantList &args);
    bool writes() const override { return true; }
};

} // namespace erp
