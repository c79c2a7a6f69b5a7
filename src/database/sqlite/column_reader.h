#pragma once

#include "database/sqlite/recent_texts.h"
#include "database/sqlite/statement.h"
#include "utils/row_table.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <array>

namespace erp {

class SqlReader;

// Reads statements by column index for rules that walk whole tables.
class ColumnReader {
public:
    // Texts that repeat down a column (branches, modes, years, statuses,
    // dates) are made once and shared by every row that holds them.
    class SharedTexts {
    public:
        QVariant at(const Statement &statement, int column);

    private:
        RecentTexts<QVariant> m_texts;
    };

    // The select list of `wanted` over a table: each column the table has,
    // NULL in its place for one an older file lacks, so values keep their
    // index.
    static QString columnsOrNull(const SqlReader &reader, const QString &table, const QStringList &wanted);
    // A number as the lenient reading gives it, without a QVariant for the
    // usual stored number.
    static double number(const Statement &statement, int column);
    // The value with its storage class, as Statement::value gives it.
    static QVariant value(const Statement &statement, int column);
    // `wanted` of every row of the table as a RowTable whose columns are
    // named as asked: in the table's order, or newest id first.
    enum class Order { Stored, NewestFirst };
    static RowTable table(const SqlReader &reader, const QString &table, const QStringList &wanted,
                          Order order = Order::Stored);
};

} // namespace erp
