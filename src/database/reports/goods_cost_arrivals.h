#pragma once

#include "database/sqlite/sql_executor.h"

#include <QString>
#include <QStringList>

namespace erp {

// Each stock arrival from a purchase bill kept with the share of its cost
// that is cost of goods (goods_cost_arrivals, made by GoodsCostArrivalsSchema):
// its product, its unit cost rounded to paise and the share, its line's price
// without GST over the price paid when the purchase's GST is claimed as input
// credit (`GstFilingRules::claimsInputCredit`), else 1. `InventoryFigureSql::goodsCost`
// looks a unit's arrival up here, so a report asks no purchase line per sale
// line. Triggers mark the purchases a write to an arrival, a purchase or its
// lines changes; ReportBillFigures settles the marks first, in the writer's
// transaction, and marks the bills sold after an arrival whose share moved.
class GoodsCostArrivals {
public:
    static const QString kTable;
    static const QString kPending;

    // Whether the file keeps them.
    static bool kept(const SqlReader &reader);
    // The marked purchases' arrivals derived again, and the kept bills whose
    // sales a changed arrival priced marked; one read when none is marked.
    static void settle(SqlExecutor &db);
    // Every arrival derived again (the bills are the caller's).
    static void rebuild(SqlExecutor &db);
    // What differs between the kept arrivals and the plain rule over the
    // stock, purchase and purchase line rows; empty when none.
    static QStringList differences(SqlExecutor &db);

private:
    // The arrivals of the purchases `pb` that `purchases` picks, as rows of
    // the kept table (id, purchase_id, product_id, cost, share).
    static QString derived(const QString &purchases);
};

} // namespace erp
