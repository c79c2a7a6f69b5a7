#pragma once

#include "database/sqlite/sql_reader.h"
#include "utils/erp_error.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

namespace erp::test {

// Every table of the file with its schema text and every row, each value with
// its storage class, as one text: two snapshots are equal only when no row,
// value or table changed in between.
inline QString tableSnapshot(const SqlReader &db)
{
    QString text;
    const Rows tables = db.rawQuery(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'index', 'trigger') ORDER BY name"));
    for (const QVariantMap &table : tables) {
        const QString name = table.value(QStringLiteral("name")).toString();
        text += name + QLatin1Char('\n') + table.value(QStringLiteral("sql")).toString() + QLatin1Char('\n');
        if (!db.tableExists(name))
            continue;
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        for (const QVariantMap &row : db.rawQuery(QStringLiteral("SELECT * FROM \"%1\"").arg(quoted))) {
            for (auto it = row.cbegin(); it != row.cend(); ++it) {
                const QVariant &value = it.value();
                const bool real = value.metaType().id() == QMetaType::Double;
                text += it.key() + QLatin1Char('=') + QString::fromLatin1(value.metaType().name()) + QLatin1Char(':') +
                        (real ? QString::number(value.toDouble(), 'g', 17) : value.toString()) + QLatin1Char(';');
            }
            text += QLatin1Char('\n');
        }
    }
    return text;
}

// The full text (kind and sentence) of the failure an action raises, or a
// marker when it succeeds.
inline QString failureTextOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ErpError &error) {
        return error.toString();
    }
    return QStringLiteral("<no failure>");
}

} // namespace erp::test
