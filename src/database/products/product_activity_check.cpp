/*
 * Answers three yes-or-no questions about a set of product ids, each with queries that stop at the
 * first matching row. Sale, purchase and job card lines are matched to their document's row in the
 * outbox, return lines to the sync status on their own note, and serials need only exist. An empty
 * set or an absent table gives false instead of an SQL error. The ids travel as bound values, with
 * placeholders() and bound() keeping marks and values equal in number.
 */
#include "database/products/product_activity_check.h"

#include "database/sqlite/sql_reader.h"

#include <QStringList>
#include <QVariantList>

namespace erp {

namespace {

struct LineTable {
    const char *table;
    const char *entity;
    const char *parentColumn;
};

// Each row ties a line table to the entity its document has in the outbox and to the column
// holding that document's id; a further kind of document line needs only a row here.
constexpr LineTable kLineTables[] = {
    {"bill_items", "sale", "bill_id"},
    {"purchase_items", "purchase", "purchase_bill_id"},
    {"service_job_card_parts", "job", "job_card_id"},
};

// Three ids give "?, ?, ?". The callers return early on an empty set, so an empty list does not
// reach the SQL.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QVariantList bound(const QList<qint64> &products)
{
    QVariantList args;
    for (qint64 id : products)
        args << id;
    return args;
}

} // namespace

bool ProductActivityCheck::hasUnsyncedLines(const SqlReader &db, const QList<qint64> &products)
{
    if (products.isEmpty() || !db.tableExists(QStringLiteral("offline_sync_queue")))
        return false;
    for (const LineTable &lines : kLineTables) {
        const QString table = QString::fromLatin1(lines.table);
        if (!db.tableExists(table))
            continue;
        // The entity comes first because its placeholder stands in the join, ahead of the IN list:
        // products 7 and 9 on bill_items bind as sale, 7, 9.
        QVariantList args{QString::fromLatin1(lines.entity)};
        args << bound(products);
        // The lines of the product first (CROSS JOIN keeps that order): the
        // other way round walks every outbox row of the entity.
        const QString sql =
            QStringLiteral("SELECT 1 FROM %1 l CROSS JOIN offline_sync_queue q ON q.entity = ? AND q.local_id = l.%2 "
                           "WHERE l.product_id IN (%3) AND q.baseline = 0 "
                           "AND q.status NOT IN ('synced', 'consolidated') LIMIT 1")
                .arg(SqlReader::quoteIdentifier(table),
                     SqlReader::quoteIdentifier(QString::fromLatin1(lines.parentColumn)),
                     placeholders(products.size()));
        if (!db.rawQuery(sql, args).isEmpty())
            return true;
    }
    return false;
}

bool ProductActivityCheck::hasUnsyncedReturns(const SqlReader &db, const QList<qint64> &products)
{
    if (products.isEmpty() || !db.tableExists(QStringLiteral("document_return_lines")) ||
        !db.tableExists(QStringLiteral("document_returns")))
        return false;
    // IS NOT also holds for NULL, so a note without a sync status counts as not synced; with <>
    // such a note would be passed over.
    const QString sql =
        QStringLiteral("SELECT 1 FROM document_return_lines l CROSS JOIN document_returns r ON r.id = l.return_id "
                       "WHERE l.product_id IN (%1) AND r.sync_status IS NOT 'synced' LIMIT 1")
            .arg(placeholders(products.size()));
    return !db.rawQuery(sql, bound(products)).isEmpty();
}

bool ProductActivityCheck::hasSerials(const SqlReader &db, const QList<qint64> &products)
{
    if (products.isEmpty() || !db.tableExists(QStringLiteral("product_serials")))
        return false;
    const QString sql = QStringLiteral("SELECT 1 FROM product_serials WHERE product_id IN (%1) LIMIT 1")
                            .arg(placeholders(products.size()));
    return !db.rawQuery(sql, bound(products)).isEmpty();
}

} // namespace erp
