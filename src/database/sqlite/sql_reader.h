#pragma once

#include "utils/row.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace erp {

// Optional parts of a SELECT built by SqlReader::query. The where, group,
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

// What can read: the open database, a transaction on it, or the auto-commit
// writer. Writing is SqlExecutor's, which only Transaction and AutoCommitWrites
// are; a statement that would change the file is refused here.
class SqlReader {
public:
    virtual ~SqlReader() = default;
    SqlReader(const SqlReader &) = delete;
    SqlReader &operator=(const SqlReader &) = delete;

    Rows rawQuery(const QString &sql, const QVariantList &args = {}) const;
    // First column of the first row, or a null value when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &args = {}) const;
    Rows query(const QString &table, const QueryOptions &options = {}) const;

    // Whether a table (or an index) of that name exists; both answers are
    // cached per connection until the schema changes.
    bool tableExists(const QString &table) const;
    bool indexExists(const QString &index) const;
    // Column names in table order from PRAGMA table_info (empty for a missing table).
    QStringList tableColumns(const QString &table) const;
    // The same names, cached per connection until the schema changes.
    const QSet<QString> &columnSet(const QString &table) const;
    // " OF a, b" naming those of `columns` the table has, for a trigger that
    // fires only on their updates; empty when it has none of them.
    QString updateOfColumns(const QString &table, const QStringList &columns) const;
    // A copy of the map without the keys that the table lacks.
    QVariantMap knownColumnsOnly(const QString &table, const QVariantMap &values) const;

    int userVersion() const;
    qint64 applicationId() const;
    qint64 lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;
    // Tells connections apart over the life of the process: a connection
    // opened after another closed never answers the same number.
    quint64 connectionId() const;

    static QString quoteIdentifier(const QString &name);
    // "?, ?, ?": one bound place for each of `count` values of an IN list.
    static QString placeholders(qsizetype count);
    // The ids as the values bound to such a list.
    static QVariantList boundIds(const QList<qint64> &ids);

protected:
    explicit SqlReader(std::shared_ptr<detail::Connection> connection);
    detail::Connection &connection() const;
    // True for the writers, whose reads may also be statements that write
    // (an INSERT ... RETURNING, a PRAGMA that sets).
    virtual bool writes() const { return false; }
    std::shared_ptr<detail::Connection> m_connection;

private:
    bool schemaObjectExists(const QString &type, const QString &name) const;

    friend class Statement;
    friend class FullScanCounter;
    friend class SqlTextFunction;
    friend class SqlKeyedTotals;
};

} // namespace erp
