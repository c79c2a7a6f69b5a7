/*
 * Each read hands ColumnReader::table a table name, a column list and, for two of them, an order,
 * all through the one borrowed reader. The store keeps no rows itself, and the reader must outlive
 * it.
 */
#include "database/dashboard/dashboard_rows_store.h"

#include "database/sqlite/column_reader.h"

namespace erp {

// No filter is passed, so bills of every status and branch come back; bill_status and branch are
// included for the caller to sort them out.
RowTable DashboardRowsStore::bills() const
{
    return ColumnReader::table(m_reader, QStringLiteral("bills"),
                               {QStringLiteral("id"), QStringLiteral("bill_number"), QStringLiteral("bill_date"),
                                QStringLiteral("customer_name"), QStringLiteral("grand_total"),
                                QStringLiteral("bill_status"), QStringLiteral("branch")},
                               ColumnReader::Order::NewestFirst);
}

// Passes no order, so don't take the first row for the latest payment. Rows carry customer_id, not
// the customer's name.
RowTable DashboardRowsStore::payments() const
{
    return ColumnReader::table(m_reader, QStringLiteral("customer_payments"),
                               {QStringLiteral("id"), QStringLiteral("receipt_number"), QStringLiteral("customer_id"),
                                QStringLiteral("bill_id"), QStringLiteral("payment_date"), QStringLiteral("branch"),
                                QStringLiteral("amount"), QStringLiteral("payment_mode")});
}

RowTable DashboardRowsStore::jobCards() const
{
    return ColumnReader::table(m_reader, QStringLiteral("service_job_cards"),
                               {QStringLiteral("id"), QStringLiteral("job_card_number"),
                                QStringLiteral("customer_name"), QStringLiteral("job_status"),
                                QStringLiteral("delivery_date")},
                               ColumnReader::Order::NewestFirst);
}

// Low stock isn't decided here: stock and minimum_stock come unfiltered for the caller to compare.
RowTable DashboardRowsStore::products() const
{
    return ColumnReader::table(
        m_reader, QStringLiteral("products"),
        {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("stock"), QStringLiteral("minimum_stock")});
}

} // namespace erp
