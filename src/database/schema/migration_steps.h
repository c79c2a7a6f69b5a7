#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// One function per schema version: what an upgrade does to reach it. A step
// may meet a table an old file never had (the open-time pass creates it later
// in its current layout) or a column an earlier step already added; neither
// stops the upgrade. SchemaMigration decides which steps run, in which order.

// Versions 2 to 22 (migration_steps_to_v22.cpp).
void migrateToV2(SqlExecutor &db);
void migrateToV3(SqlExecutor &db);
void migrateToV4(SqlExecutor &db);
void migrateToV5(SqlExecutor &db);
void migrateToV6(SqlExecutor &db);
void migrateToV7(SqlExecutor &db);
void migrateToV8(SqlExecutor &db);
void migrateToV9(SqlExecutor &db);
void migrateToV10(SqlExecutor &db);
void migrateToV11(SqlExecutor &db);
void migrateToV12(SqlExecutor &db);
void migrateToV13(SqlExecutor &db);
void migrateToV15(SqlExecutor &db);
void migrateToV16(SqlExecutor &db);
void migrateToV17(SqlExecutor &db);
void migrateToV18(SqlExecutor &db);
void migrateToV19(SqlExecutor &db);
void migrateToV20(SqlExecutor &db);
void migrateToV21(SqlExecutor &db);
void migrateToV22(SqlExecutor &db);

// Versions 23 to 43 (migration_steps_to_v43.cpp).
void migrateToV23(SqlExecutor &db);
void migrateToV24(SqlExecutor &db);
void migrateToV25(SqlExecutor &db);
void migrateToV26(SqlExecutor &db);
void migrateToV27(SqlExecutor &db);
void migrateToV28(SqlExecutor &db);
void migrateToV29(SqlExecutor &db);
void migrateToV30(SqlExecutor &db);
void migrateToV31(SqlExecutor &db);
void migrateToV32(SqlExecutor &db);
void migrateToV33(SqlExecutor &db);
// 34, 35 and 36 each bring the after-service tables up to date.
void migrateToAfterServiceVersion(SqlExecutor &db);
void migrateToV37(SqlExecutor &db);
void migrateToV38(SqlExecutor &db);
void migrateToV39(SqlExecutor &db);
void migrateToV40(SqlExecutor &db);
void migrateToV41(SqlExecutor &db);
void migrateToV42(SqlExecutor &db);
void migrateToV43(SqlExecutor &db);

// Versions 44 to 56 (migration_steps_to_v56.cpp).
void migrateToV44(SqlExecutor &db);
void migrateToV45(SqlExecutor &db);
void migrateToV46(SqlExecutor &db);
// 47 and 48 each bring the loan tables up to date.
void migrateToLoanVersion(SqlExecutor &db);
void migrateToV49(SqlExecutor &db);
void migrateToV52(SqlExecutor &db);
void migrateToV56(SqlExecutor &db);
// Version 58 (migration_steps_to_v58.cpp): the kept account money, filled
// from the money records.
void migrateToV58(SqlExecutor &db);
// Return notes, credits and their sync tables (53, and every open).
void ensureReturnStores(SqlExecutor &db);
// 51 and 54 each bring the sync outbox and its triggers up to date.
void migrateSyncOutbox(SqlExecutor &db);
// Product consolidation: the alias guards and reconciliation history (55).
void migrateProductConsolidation(SqlExecutor &db);

// The parties' kept balances, filled from the base rows (57).
void migratePartyBalances(SqlExecutor &db);
// Each purchase bill's kept open-from month and the dashboard's kept month
// totals, filled from the base rows (59).
void migrateKeptDuesAndMonthTotals(SqlExecutor &db);

// The history tables stores once made on first use (60,
// migration_step_store_history.cpp).
void migrateStoreHistoryTables(SqlExecutor &db);
// Each bill's report figures kept beside the account money, filled from the
// bills, their stock movements and job cards (61,
// migration_step_report_bill_figures.cpp).
void migrateReportBillFigures(SqlExecutor &db);

// The GST figures kept per bill, HSN/SAC and rate, filled from the lines
// (62, migration_step_gst_figures.cpp).
void migrateGstFigures(SqlExecutor &db);

// Each customer's balance parts kept by the reports' own rule, filled from
// the kept bill figures, the receipts and refunds (63,
// migration_step_report_customer_balances.cpp).
void migrateReportCustomerBalances(SqlExecutor &db);
// Where they stood before each customer's last counted bill, and marks
// naming the bills written (67, the same file): the open's pass settles.
void migrateReportCustomerTails(SqlExecutor &db);

// Each sale line's item type, for files whose bill_items lack it (64,
// migration_step_bill_item_type.cpp).
void migrateBillItemType(SqlExecutor &db);

// Each purchase arrival's share of cost of goods kept for the reports, and
// the kept bill figures' costs counted again at it (65,
// migration_step_goods_cost_arrivals.cpp).
void migrateGoodsCostArrivals(SqlExecutor &db);

// The stock movements' reference index and the supplier payments' bill
// index made again with what the reports sum from them (66,
// migration_steps_returns.cpp).
void migrateReportSumIndexes(SqlExecutor &db);

// Columns every upgrade adds when missing, whatever the file's version.
void addJobCardCustomerColumn(SqlExecutor &db);
void addBillItemIgstColumn(SqlExecutor &db);
void addDocumentStatusColumns(SqlExecutor &db);

} // namespace erp
