#pragma once

#include "database/sqlite/column_reader.h"
#include "database/sqlite/recent_texts.h"
#include "database/sqlite/statement.h"
#include "models/gst/gst_filing_rules.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <utility>

namespace erp {

class SqlReader;

// Reads a statement's rows by column index: amounts and ids as the lenient
// GST rules read the stored value, with no QVariant for a stored number.
class GstTypedColumns {
public:
    // A column's stored value with a test of it, for columns of few distinct
    // texts (types, statuses): each text read and judged once.
    using JudgedTexts = RecentTexts<std::pair<QVariant, bool>>;

    GstTypedColumns(const SqlReader &reader, const QString &sql, const QVariantList &args);

    bool next()
    {
        m_column = 0;
        return m_statement.next();
    }
    QVariant value() { return ColumnReader::value(m_statement, m_column++); }
    // The value of a column of few distinct texts (branches, dates), each
    // made once and shared by every row that holds it.
    QVariant shared(ColumnReader::SharedTexts &texts) { return texts.at(m_statement, m_column++); }
    // The value and what `test` answers for it.
    template <typename Test> std::pair<QVariant, bool> judged(JudgedTexts &texts, Test test)
    {
        const int column = m_column++;
        const Statement::Cell cell = m_statement.cell(column);
        if (cell.type != Statement::ColumnType::Text) {
            const QVariant value = ColumnReader::value(m_statement, column);
            return {value, test(value)};
        }
        return texts.at(cell.utf8, [&cell, &test] {
            const QVariant value(QString::fromUtf8(cell.utf8));
            return std::pair<QVariant, bool>(value, test(value));
        });
    }
    // The value as text; none when it is missing. With `shared`, each
    // distinct stored text (of a column of few, as HSN codes) is made once.
    std::optional<QString> text(RecentTexts<QString> *shared = nullptr);
    double number();
    qint64 id();

private:
    Statement m_statement;
    int m_column = 0;
};

} // namespace erp
