#pragma once

#include "database/sqlite/sql_connection.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

namespace erp {

class SqlExecutor;

// A prepared statement stepped row by row, for reads too large to gather
// into a list of maps first. Columns are numbered from 0, parameters from 1;
// the statement comes from the connection's cache and goes back to it, reset,
// when the object goes.
class Statement {
public:
    enum class ColumnType { Integer, Real, Text, Blob, Null };

    // Through a plain reader only a statement that leaves the file as it is.
    Statement(const SqlReader &reader, const QString &sql);
    Statement(SqlExecutor &writer, const QString &sql);
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const QVariant &value);
    void bind(int index, qint64 value);
    // Steps to the next row; false once there is none.
    bool next();

    int columnCount() const;
    ColumnType type(int column) const;
    bool isNull(int column) const { return type(column) == ColumnType::Null; }
    // Only a value stored as an integer; none for a text, real or null.
    std::optional<qint64> integer(int column) const;
    // A stored integer or real as a double; none for anything else.
    std::optional<double> real(int column) const;
    // The value as text (empty for null).
    QString text(int column) const;
    // The stored UTF-8 bytes, valid until the next step; compares without
    // building a QString.
    QByteArrayView utf8(int column) const;
    // The value with its storage class, as the row maps carry it.
    QVariant value(int column) const;

    // One column's stored value looked up once, for loops over whole tables
    // (each of the calls above looks the column up again): its storage
    // class, its number, and its UTF-8 bytes for a text (valid until the
    // next step).
    struct Cell {
        ColumnType type = ColumnType::Null;
        qint64 integer = 0;
        double real = 0.0;
        QByteArrayView utf8;
    };
    Cell cell(int column) const;

private:
    // The pool reaches a connection's raw handle through a statement of it.
    friend class ReadPool;
    Statement(detail::Connection &connection, const QString &sql, detail::Access access);
    sqlite3_stmt *handle() const { return m_lease.get(); }
    detail::Connection &m_connection;
    detail::StatementLease m_lease;
};

} // namespace erp
