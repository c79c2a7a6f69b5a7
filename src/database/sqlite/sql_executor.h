#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace erp {

using Row = QVariantMap;
using Rows = QList<QVariantMap>;

enum class ConflictAlgorithm { None, Rollback, Abort, Fail, Ignore, Replace };

// Optional parts of a SELECT built by SqlExecutor::query. The where, group,
// having and order texts come from the code, never from input; values go in
// whereArgs and are always bound.
struct QueryOptions {
    QStringList columns;
    QString where;
    QVariantList whereArgs;
    QString groupBy;
    QString having;
    QString orderBy;
    qint64 limit = -1;
    qint64 offset = -1;
    bool distinct = false;
};

namespace detail {
struct Connection;
}

// What can run SQL: the open database itself or a transaction on it. Every
// value is a bound parameter; identifiers that vary are quoted.
class SqlExecutor {
public:
    virtual ~SqlExecutor() = default;
    SqlExecutor(const SqlExecutor &) = delete;
    SqlExecutor &operator=(const SqlExecutor &) = delete;

    Rows rawQuery(const QString &sql, const QVariantList &args = {}) const;
    // Runs one statement (or, without arguments, several separated by ';').
    void execute(const QString &sql, const QVariantList &args = {});
    // Runs one statement and answers the number of rows it changed.
    int rawUpdate(const QString &sql, const QVariantList &args = {});
    // Runs one INSERT and answers the new row id (0 when nothing was inserted).
    qint64 rawInsert(const QString &sql, const QVariantList &args = {});
    // First column of the first row, or a null value when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &args = {}) const;

    Rows query(const QString &table, const QueryOptions &options = {}) const;
    // Answers the new row id; 0 when the conflict rule IGNORE skipped the row.
    qint64 insert(const QString &table, const QVariantMap &values,
                  ConflictAlgorithm conflict = ConflictAlgorithm::None);
    int update(const QString &table, const QVariantMap &values, const QString &where = {},
               const QVariantList &whereArgs = {}, ConflictAlgorithm conflict = ConflictAlgorithm::None);
    int remove(const QString &table, const QString &where = {}, const QVariantList &whereArgs = {});

    bool tableExists(const QString &table) const;
    // Column names in table order from PRAGMA table_info (empty for a missing table).
    QStringList tableColumns(const QString &table) const;
    // The same names, cached per connection until the schema changes.
    const QSet<QString> &columnSet(const QString &table) const;
    // A copy of the map without the keys that the table lacks.
    QVariantMap knownColumnsOnly(const QString &table, const QVariantMap &values) const;

    int userVersion() const;
    void setUserVersion(int version);
    qint64 applicationId() const;
    qint64 lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;

    static QString quoteIdentifier(const QString &name);

    sqlite3 *nativeHandle() const;

protected:
    explicit SqlExecutor(std::shared_ptr<detail::Connection> connection);
    detail::Connection &connection() const;
    std::shared_ptr<detail::Connection> m_connection;
};

} // namespace erp
