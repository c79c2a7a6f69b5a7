#pragma once

#include "database/sqlite/partial_index.h"

namespace erp {

class SqlExecutor;

// Tables and indexes of the customer, sales, lead and job card stores
// (store_table_schema_history.cpp: the history tables once made on first use).
class StoreTableSchema {
public:
    static void createPartialIndex(SqlExecutor &db, const PartialIndex &index);

    // The indexes behind the master look-ups: the mobile digits of
    // `customers`, the few customers whose mobile holds other characters,
    // `customer_id` of the tables that name a customer, and the barcode of
    // `products` without blanks and case. Safe to repeat.
    static void ensureCustomerIndexes(SqlExecutor &db);
    // The indexes that keep bill, receipt and lead number allocation fast on
    // years of documents.
    static void ensureNumberIndexes(SqlExecutor &db);
    // The job card's mobile and the quotation's conversion reference.
    static void ensureJobCardLinkIndexes(SqlExecutor &db);
    // The job card credentials table, the columns added after its first
    // layout and its category index. Safe to repeat.
    static void ensureJobCardCredentials(SqlExecutor &db);

    // The invoice edit audit, the product merge requests and renames, and the
    // list of one-time data repairs done: tables stores once made on first
    // use, now made with the file (creation and version 60).
    static void createHistoryTables(SqlExecutor &db);
};

} // namespace erp
