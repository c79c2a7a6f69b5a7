#include "database/schema/goods_cost_arrivals_schema.h"

#include "database/reports/goods_cost_arrivals.h"
#include "database/sqlite/sql_executor.h"

#include <QSet>
#include <QStringList>

namespace erp {

namespace {

// Marks the purchase `id` (an SQL value; only a whole number names one).
QString markPurchase(const QString &id)
{
    return QStringLiteral("INSERT INTO goods_cost_pending (id) SELECT m FROM (SELECT %1 AS m) WHERE typeof(m) = "
                          "'integer' AND NOT EXISTS (SELECT 1 FROM goods_cost_pending WHERE id = m);")
        .arg(id);
}

struct Watch {
    const char *table;
    // The column naming the purchase.
    const char *purchase;
    // Only these columns' updates change a share.
    QStringList columns;
    // A row the arrivals can read; a sale movement, most of the stock's
    // writes, marks nothing, nor does a purchase or line without stock
    // arrivals (one saved before its stock, or written by a program that
    // keeps no arrivals).
    QString when;
};

// The purchase `%1.<column>` has stock arrivals (by the report index on the
// stock's references).
QString hasArrivals(const char *column)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM stock_history WHERE reference_type = 'PURCHASE_BILL' AND "
                          "reference_id = %1.%2 AND entry_type = 'PURCHASE')")
        .arg(QStringLiteral("%1"), QLatin1String(column));
}

const QList<Watch> &watches()
{
    static const QList<Watch> list = {
        {"stock_history",
         "reference_id",
         {QStringLiteral("entry_type"), QStringLiteral("reference_type"), QStringLiteral("reference_id"),
          QStringLiteral("quantity_change"), QStringLiteral("unit_cost"), QStringLiteral("product_id")},
         QStringLiteral("%1.entry_type = 'PURCHASE'")},
        {"purchase_bills",
         "id",
         {QStringLiteral("id"), QStringLiteral("bill_status"), QStringLiteral("gst_total"),
          QStringLiteral("supplier_gstin")},
         hasArrivals("id")},
        {"purchase_items",
         "purchase_bill_id",
         {QStringLiteral("purchase_bill_id"), QStringLiteral("product_id"), QStringLiteral("purchase_rate"),
          QStringLiteral("cgst"), QStringLiteral("sgst"), QStringLiteral("igst"), QStringLiteral("total")},
         hasArrivals("purchase_bill_id")},
    };
    return list;
}

// " WHEN ..." for the rows `rows` (NEW, OLD or both).
QString when(const Watch &watch, std::initializer_list<const char *> rows)
{
    QStringList tests;
    for (const char *row : rows)
        tests << QString(watch.when).arg(QLatin1String(row));
    return QStringLiteral(" WHEN ") + tests.join(QStringLiteral(" OR "));
}

QString mark(const Watch &watch, const char *row)
{
    return markPurchase(QStringLiteral("%1.%2").arg(QLatin1String(row), QLatin1String(watch.purchase)));
}

void installTriggers(SqlExecutor &db)
{
    for (const Watch &watch : watches()) {
        const QString table = SqlReader::quoteIdentifier(QLatin1String(watch.table));
        const QString name = QStringLiteral("goods_cost_arrivals_%1_").arg(QLatin1String(watch.table));
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1ins AFTER INSERT ON %2%3 BEGIN %4 END")
                       .arg(name, table, when(watch, {"NEW"}), mark(watch, "NEW")));
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1upd AFTER UPDATE%2 ON %3%4 BEGIN %5 %6 END")
                       .arg(name, db.updateOfColumns(QLatin1String(watch.table), watch.columns), table,
                            when(watch, {"OLD", "NEW"}), mark(watch, "OLD"), mark(watch, "NEW")));
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1del AFTER DELETE ON %2%3 BEGIN %4 END")
                       .arg(name, table, when(watch, {"OLD"}), mark(watch, "OLD")));
    }
}

} // namespace

bool GoodsCostArrivalsSchema::ensure(SqlExecutor &db)
{
    for (const Watch &watch : watches()) {
        if (!db.tableExists(QLatin1String(watch.table)))
            return false;
        const QSet<QString> &present = db.columnSet(QLatin1String(watch.table));
        for (const QString &column : watch.columns) {
            if (!present.contains(column))
                return false;
        }
    }
    if (GoodsCostArrivals::kept(db)) {
        installTriggers(db);
        return false;
    }
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS goods_cost_arrivals (id INTEGER PRIMARY KEY, purchase_id "
                              "INTEGER NOT NULL, product_id INTEGER, cost REAL, share REAL NOT NULL)"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS goods_cost_pending (id INTEGER PRIMARY KEY)"));
    GoodsCostArrivals::rebuild(db);
    // After the rows. A unit's arrival is one seek that reads the index
    // alone; a purchase's arrivals are found by its id.
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS goods_cost_arrivals_lookup ON goods_cost_arrivals(product_id, "
                       "cost, id, share)"));
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS goods_cost_arrivals_purchase ON goods_cost_arrivals(purchase_id)"));
    installTriggers(db);
    return true;
}

} // namespace erp
