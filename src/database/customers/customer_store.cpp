/*
 * Stores and looks up customer records and puts together a customer's ledger out of several
 * tables. Saving and deleting are handed on to CustomerEntryStore, while the ledger reads run
 * their queries here. Sales bills pass through SaleBillReturnProjection, and rows of the E-Sevai
 * and developer tables are reshaped to carry the same keys as a bill, under negative ids, so that
 * one list can hold all three. getCustomerBills lists and sorts everything; getCustomerBill
 * fetches a single document through the same reshaping, so both must change together.
 */
#include "database/customers/customer_store.h"

#include "database/company/company_store.h"
#include "database/customers/customer_delete_impact.h"
#include "database/customers/customer_entry_store.h"
#include "database/sales/sale_bill_return_projection.h"
#include "models/company/company_identity.h"
#include "models/customers/customer.h"
#include "models/customers/customer_account_summary_financial_year.h"
#include "models/customers/customer_payment_reference.h"
#include "utils/iso_date.h"
#include "utils/moment_sort_keys.h"
#include "utils/money.h"

#include <QHash>

#include <algorithm>

namespace erp {

namespace {

// Ledger ids of the two other document kinds are -(id + offset), which keeps them apart from sales
// bills and from each other: row 7 becomes -1000000007 as an E-Sevai bill and -2000000007 as a
// developer sale. The two ranges stay apart only while E-Sevai ids remain below 1000000000.
constexpr qint64 kEsavaiIdOffset = 1000000000;
constexpr qint64 kDeveloperIdOffset = 2000000000;

// SQLite refuses a statement that names an absent table, so the ledger reads ask here before they
// touch esavai_bills or developer_sales.
bool tableExists(const SqlReader &db, const QString &table)
{
    return !db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? LIMIT 1"), {table})
                .isEmpty();
}

// Starts from a copy, so every stored column stays in the ledger row and only the keys set below
// are replaced. Values are read from the stored row rather than the copy, so the order of the
// replacements doesn't matter.
Row esavaiLedgerRow(const Row &stored)
{
    Row row = stored;
    row.insert(QStringLiteral("id"), -(stored.value(QStringLiteral("id")).toLongLong() + kEsavaiIdOffset));
    row.insert(QStringLiteral("bill_type"),
               stored.value(QStringLiteral("bill_type")).toString() == QLatin1String("XEROX")
                   ? QStringLiteral("E-SEVAI XEROX")
                   : QStringLiteral("E-SEVAI"));
    // A bill with no received amount is listed with an advance of 0.0 instead of null.
    const QVariant received = stored.value(QStringLiteral("received_amount"));
    row.insert(QStringLiteral("advance_paid"), received.isNull() ? QVariant(0.0) : received);
    row.insert(QStringLiteral("gst_total"), 0.0);
    row.insert(QStringLiteral("financial_year"),
               CustomerAccountSummaryFinancialYear::fromDate(stored.value(QStringLiteral("bill_date"))));
    return row;
}

// Adds the bill names for the sale's own columns, for instance sale_number as bill_number and
// amount as grand_total; the sale_ keys remain in the row beside them. The branch comes from the
// caller, which looks it up once for all rows.
Row developerLedgerRow(const Row &stored, const QString &branch)
{
    Row row = stored;
    row.insert(QStringLiteral("id"), -(stored.value(QStringLiteral("id")).toLongLong() + kDeveloperIdOffset));
    row.insert(QStringLiteral("bill_type"), QStringLiteral("DEVELOPER"));
    row.insert(QStringLiteral("bill_number"), stored.value(QStringLiteral("sale_number")));
    row.insert(QStringLiteral("bill_date"), stored.value(QStringLiteral("sale_date")));
    row.insert(QStringLiteral("bill_status"), stored.value(QStringLiteral("sale_status")));
    row.insert(QStringLiteral("grand_total"), stored.value(QStringLiteral("amount")));
    row.insert(QStringLiteral("advance_paid"), stored.value(QStringLiteral("received_amount")));
    row.insert(QStringLiteral("gst_total"), 0.0);
    row.insert(QStringLiteral("branch"), branch);
    row.insert(QStringLiteral("financial_year"),
               CustomerAccountSummaryFinancialYear::fromDate(stored.value(QStringLiteral("sale_date"))));
    return row;
}

} // namespace

QList<Customer> CustomerStore::getCustomers()
{
    QList<Customer> customers;
    for (const Row &row : m_database.rawQuery(QStringLiteral("SELECT * FROM customers ORDER BY id DESC")))
        customers.append(Customer::fromMap(row));
    return customers;
}

qint64 CustomerStore::insertCustomer(const Customer &customer)
{
    return CustomerEntryStore::saveMaster(m_database, customer);
}

std::optional<Customer> CustomerStore::getCustomer(qint64 customerId)
{
    const Rows rows = m_database.rawQuery(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {customerId});
    if (rows.isEmpty())
        return std::nullopt;
    return Customer::fromMap(rows.first());
}

std::optional<Row> CustomerStore::getCustomerPhones(qint64 customerId)
{
    const Rows rows =
        m_database.rawQuery(QStringLiteral("SELECT mobile, whatsapp FROM customers WHERE id = ?"), {customerId});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

std::optional<qint64> CustomerStore::getNewestCustomerIdByMobile(const QString &mobile)
{
    // Only the stored number is trimmed, so the caller must pass text without surrounding spaces
    // or nothing will match. Several customers can share a number; the highest id wins.
    const QVariant id = m_database.scalar(
        QStringLiteral("SELECT id FROM customers WHERE TRIM(mobile) = ? ORDER BY id DESC LIMIT 1"), {mobile});
    // Without this test a lookup that found nobody would turn into customer id 0.
    if (!Lenient::isPresent(id))
        return std::nullopt;
    return id.toLongLong();
}

qint64 CustomerStore::updateCustomer(const Customer &customer)
{
    // The final argument is all that sets this call apart from the one in insertCustomer.
    return CustomerEntryStore::saveMaster(m_database, customer, true);
}

bool CustomerStore::deleteCustomerIfUnused(qint64 customerId)
{
    return CustomerEntryStore::deleteIfUnused(m_database, customerId);
}

CustomerDeleteImpact CustomerStore::getCustomerDeleteImpact(qint64 customerId)
{
    return CustomerEntryStore::deleteImpact(m_database, customerId);
}

Rows CustomerStore::getCustomerPayments(qint64 customerId)
{
    Database &db = m_database;
    Rows payments = db.rawQuery(
        QStringLiteral("SELECT * FROM customer_payments WHERE customer_id = ? ORDER BY payment_date ASC, id ASC"),
        {customerId});
    // Without the table of renumbered receipts the payments are complete as they are, and the join
    // below could not run.
    if (db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='offline_receipt_numbers'"))
            .isEmpty())
        return payments;

    QHash<qint64, QVariant> serverNumbers;
    // One query fetches the numbers of all this customer's receipts, and the hash then matches
    // them by payment id, which saves a query for each payment.
    const Rows numbered = db.rawQuery(QStringLiteral("SELECT o.local_payment_id, o.server_number "
                                                     "FROM offline_receipt_numbers o "
                                                     "JOIN customer_payments p ON p.id = o.local_payment_id "
                                                     "WHERE p.customer_id = ?"),
                                      {customerId});
    for (const Row &row : numbered)
        serverNumbers.insert(row.value(QStringLiteral("local_payment_id")).toLongLong(),
                             row.value(QStringLiteral("server_number")));
    for (Row &payment : payments) {
        const auto it = serverNumbers.constFind(payment.value(QStringLiteral("id")).toLongLong());
        // A payment without an entry gets no server_receipt_number key at all, so readers can tell
        // it apart from a renumbered one.
        if (it != serverNumbers.constEnd())
            payment.insert(QStringLiteral("server_receipt_number"), it.value());
    }
    return payments;
}

std::optional<Row> CustomerStore::getCustomerBill(qint64 customerId, const QVariant &billId)
{
    Database &db = m_database;
    const CustomerPaymentReference reference = CustomerPaymentReference::fromValue(billId);
    // SQL parameters can't stand for a table name, so it is put into the text; pass only fixed
    // names here. The customer_id condition is what makes another customer's document come back as
    // no row.
    const auto one = [&](const QString &table) {
        return db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? AND customer_id = ?").arg(table),
                           {reference.documentId(), customerId});
    };
    Rows rows;
    switch (reference.kind()) {
    case CustomerPaymentReference::Kind::OnAccount:
        return std::nullopt;
    case CustomerPaymentReference::Kind::SalesBill:
        // The same projection as in getCustomerBills, so that a bill fetched alone carries the
        // same figures as in the list.
        rows = SaleBillReturnProjection::project(db, one(QStringLiteral("bills")));
        break;
    case CustomerPaymentReference::Kind::EsavaiBill:
        if (tableExists(db, QStringLiteral("esavai_bills"))) {
            for (const Row &row : one(QStringLiteral("esavai_bills")))
                rows.append(esavaiLedgerRow(row));
        }
        break;
    case CustomerPaymentReference::Kind::DeveloperSale:
        if (tableExists(db, QStringLiteral("developer_sales"))) {
            const QString branch = CompanyIdentity({}, CompanyStore(db).getCompanyBranches(true)).defaultBranch();
            for (const Row &row : one(QStringLiteral("developer_sales")))
                rows.append(developerLedgerRow(row, branch));
        }
        break;
    }
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

Rows CustomerStore::getCustomerBills(qint64 customerId)
{
    Database &db = m_database;
    // The order of this query and the next is not final: the three kinds are merged by the sort at
    // the end.
    Rows documents = SaleBillReturnProjection::project(
        db, db.rawQuery(QStringLiteral("SELECT * FROM bills WHERE customer_id = ? ORDER BY bill_date ASC, id ASC"),
                        {customerId}));

    if (tableExists(db, QStringLiteral("esavai_bills"))) {
        const Rows rows = db.rawQuery(
            QStringLiteral("SELECT * FROM esavai_bills WHERE customer_id = ? ORDER BY bill_date ASC, id ASC"),
            {customerId});
        for (const Row &row : rows)
            documents.append(esavaiLedgerRow(row));
    }
    if (tableExists(db, QStringLiteral("developer_sales"))) {
        const Rows rows =
            db.rawQuery(QStringLiteral("SELECT * FROM developer_sales WHERE customer_id = ?"), {customerId});
        // Developer sales carry no branch of their own; they are listed
        // under the first active branch.
        const QString branch = CompanyIdentity({}, CompanyStore(db).getCompanyBranches(true)).defaultBranch();
        for (const Row &row : rows)
            documents.append(developerLedgerRow(row, branch));
    }

    // Undated rows count as 1 January 1900, so they come first. The keys
    // find each day's zone offset once rather than once a row.
    MomentSortKeys moments(QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch(),
                           static_cast<MomentSortKeys::Parse>(&IsoDate::parseDateTime));
    // The sort keys are worked out once per row and kept beside it, so comparing never has to
    // parse a date or look up a column.
    struct Keyed {
        qint64 date;
        qint64 id;
        Row row;
    };
    QList<Keyed> keyed;
    keyed.reserve(documents.size());
    for (Row &row : documents) {
        const qint64 date = moments.of(row.value(QStringLiteral("bill_date")));
        // Braces evaluate their values from left to right, so the id is read before the row is
        // moved away.
        keyed.append({date, row.value(QStringLiteral("id")).toLongLong(), std::move(row)});
    }
    // At the same moment the negative ids come first: developer sale 7 (-2000000007), then E-Sevai
    // bill 7 (-1000000007), then sales bill 7. Among E-Sevai bills of one moment, number 8
    // (-1000000008) therefore precedes number 7.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.id < b.id;
    });
    Rows sorted;
    sorted.reserve(keyed.size());
    for (Keyed &entry : keyed)
        sorted.append(std::move(entry.row));
    return sorted;
}

} // namespace erp
