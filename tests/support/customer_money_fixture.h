/*
 * Builds the rows that tests of customer money start from, by inserting them straight into the
 * tables with amounts the test chooses. SetUp() adds one customer, and the builders then add
 * bills, receipts, return notes and counter bills, each inserting into a single table.
 * createCounterTables() drops the counter tables and their rows, so it has to run before
 * addEsavaiBill() and addDeveloperSale(). The readers at the end fetch cells, or whole tables as
 * text, for comparison.
 */
#pragma once

#include "database/returns/return_store.h"
#include "database/schema/party_balance_schema.h"
#include "database/schema/return_schema.h"
#include "models/customers/customer_account_announcer.h"
#include "support/sales_fixture.h"

#include <QList>

namespace erp::test {

// Hears which customers a store announced, in order.
class RecordingAnnouncer final : public CustomerAccountAnnouncer {
public:
    void customerAccountChanged(qint64 customerId) noexcept override
    {
        // Ids of 0 or below are dropped, while repeats are kept: announcing 5, 0, 5 leaves 5, 5.
        if (customerId > 0)
            ids.append(customerId);
    }
    QList<qint64> ids;
};

// The live database with builders for bills, receipts and the side-business
// counter bills that customer money operations work on.
class CustomerMoneyTest : public SalesDatabaseTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because adding the customer needs its database.
        SalesDatabaseTest::SetUp();
        customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
    }

    // A bills row as older versions and other devices leave them: amounts
    // recorded on the bill may exceed its receipt rows.
    qint64 addBill(const QString &number, QVariant customerId, double grandTotal, double received = 0.0,
                   const QString &status = QStringLiteral("ACTIVE"))
    {
        // One received amount fills both advance_paid and received_amount, and the balance is the
        // rest: 1000 with 300 received leaves 700. No receipt row is written for it, and receiving
        // more than the total gives a negative balance.
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", number},
                           {"bill_type", QStringLiteral("GST")},
                           {"customer_id", customerId},
                           {"customer_name", QStringLiteral("Ravi Kumar")},
                           {"bill_date", QStringLiteral("2026-05-02")},
                           {"branch", QStringLiteral("Head Office")},
                           {"financial_year", QStringLiteral("2026-27")},
                           {"grand_total", grandTotal},
                           {"advance_paid", received},
                           {"received_amount", received},
                           {"balance_amount", grandTotal - received},
                           {"payment_mode", QStringLiteral("Cash")},
                           {"bill_status", status}}));
    }
    qint64 addReceipt(QVariant billId, qint64 customerId, double amount,
                      const QString &date = QStringLiteral("2026-05-03"), const QString &notes = QString(),
                      const QString &reference = QString())
    {
        // Numbers the receipt after the highest id: T-1 in an empty table, T-8 when that id is 7.
        // This builder doesn't write the amount to the bill, so a test that needs both to agree
        // also passes it to addBill().
        const qint64 next =
            db->scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM customer_payments")).toLongLong();
        return insert(*db, QStringLiteral("customer_payments"),
                      map({{"receipt_number", QStringLiteral("T-%1").arg(next)},
                           {"customer_id", customerId},
                           {"bill_id", billId},
                           {"payment_date", date},
                           {"branch", QStringLiteral("Head Office")},
                           {"financial_year", QStringLiteral("2026-27")},
                           {"amount", amount},
                           {"payment_mode", QStringLiteral("UPI")},
                           {"reference_number", reference},
                           {"notes", notes}}));
    }

    // A posted return note written as stored, refunding `refundPaise` of
    // its `totalPaise` in cash; the rest lowered the source's due.
    qint64 postReturn(const QString &kind, qint64 sourceId, qint64 partyId, qint64 totalPaise, qint64 refundPaise,
                      const QString &returnDate = QStringLiteral("2026-05-10T10:00:00.000"),
                      const QString &financialYear = QStringLiteral("2026-27"))
    {
        // document_returns has to exist before the query below reads it.
        db->transaction([&](Transaction &txn) { ReturnSchema::ensure(txn); });
        const qint64 next =
            db->scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM document_returns")).toLongLong();
        // Amounts are whole paise here, not the doubles of addBill(). What isn't refunded becomes
        // due reduction: a total of 50000 with 20000 refunded gives 30000, and credit stays 0. The
        // split isn't checked, so refundPaise should lie between 0 and totalPaise. The source's
        // own row isn't updated.
        return insert(*db, QStringLiteral("document_returns"),
                      map({{"request_key", QStringLiteral("k-%1").arg(next)},
                           {"request_body", QStringLiteral("[]")},
                           {"kind", kind},
                           {"source_id", sourceId},
                           {"source_number", QStringLiteral("DOC-%1").arg(sourceId)},
                           {"party_id", partyId},
                           {"branch", QStringLiteral("Head Office")},
                           {"return_date", returnDate},
                           {"financial_year", financialYear},
                           {"reason", QStringLiteral("Damaged")},
                           {"actor_id", 1},
                           {"settlement", QStringLiteral("immediateRefund")},
                           {"payment_mode", QStringLiteral("Cash")},
                           {"reference", QString(QStringLiteral(""))},
                           {"total_paise", totalPaise},
                           {"due_reduction_paise", totalPaise - refundPaise},
                           {"credit_paise", 0},
                           {"refund_paise", refundPaise},
                           {"state", QStringLiteral("posted")}}));
    }

    // The two counter-bill tables of the side businesses, with the columns
    // receipts read and write.
    void createCounterTables()
    {
        // Minimal counter tables in place of the current ones.
        execute(*db, QStringLiteral("DROP TABLE esavai_bill_items"));
        // SQLite removes a table's indexes and triggers along with it, so the ensure() call at the
        // end has to follow the new tables. Call this once per test: the items table isn't created
        // again, and its DROP has no IF EXISTS.
        execute(*db, QStringLiteral("DROP TABLE esavai_bills"));
        execute(*db, QStringLiteral("DROP TABLE developer_sales"));
        execute(*db, QStringLiteral("CREATE TABLE esavai_bills (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "customer_id INTEGER, bill_number TEXT, bill_date TEXT, bill_status TEXT, "
                                    "bill_type TEXT, grand_total REAL, received_amount REAL, balance_amount REAL, "
                                    "payment_status TEXT, payment_mode TEXT, cash_in REAL, updated_at TEXT)"));
        execute(*db, QStringLiteral("CREATE TABLE developer_sales (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "customer_id INTEGER, sale_number TEXT, sale_date TEXT, sale_status TEXT, "
                                    "amount REAL, received_amount REAL, balance_amount REAL, payment_status TEXT, "
                                    "payment_mode TEXT)"));
        // Their change records, as the file's next open makes them.
        db->transaction([](Transaction &txn) { PartyBalanceSchema::ensure(txn); });
    }
    qint64 addEsavaiBill(qint64 customerId, double total, double received = 0.0,
                         const QString &type = QStringLiteral("E-SEVAI"))
    {
        // payment_status is DUE whatever was received: 500 of 500 gives balance 0 and still DUE.
        // The bill number is the same on each call, so several bills are told apart by id.
        return insert(*db, QStringLiteral("esavai_bills"),
                      map({{"customer_id", customerId},
                           {"bill_number", QStringLiteral("ESV-00001")},
                           {"bill_date", QStringLiteral("2026-05-02")},
                           {"bill_status", QStringLiteral("ACTIVE")},
                           {"bill_type", type},
                           {"grand_total", total},
                           {"received_amount", received},
                           {"balance_amount", total - received},
                           {"payment_status", QStringLiteral("DUE")},
                           {"cash_in", received}}));
    }
    qint64 addDeveloperSale(qint64 customerId, double amount, double received = 0.0)
    {
        // Number and status are fixed here too; only the balance follows the amounts, so 800 with
        // 200 received leaves 600.
        return insert(*db, QStringLiteral("developer_sales"),
                      map({{"customer_id", customerId},
                           {"sale_number", QStringLiteral("DEV-SALE-00001")},
                           {"sale_date", QStringLiteral("2026-05-02")},
                           {"sale_status", QStringLiteral("ACTIVE")},
                           {"amount", amount},
                           {"received_amount", received},
                           {"balance_amount", amount - received},
                           {"payment_status", QStringLiteral("DUE")}}));
    }
    // Turns a counter bill's id into a negative number, which can't equal a positive bill id: 7
    // becomes -1000000007 here and -2000000007 for a developer sale. The two ranges stay apart for
    // ids from 1 to 1000000000; 1000000001 here would equal developer id 1.
    static qint64 esavaiReference(qint64 id) { return -(id + 1000000000); }
    static qint64 developerReference(qint64 id) { return -(id + 2000000000); }

    double real(const char *table, qint64 id, const char *column) const
    {
        // NULL, or a text that isn't a number, comes out as 0.0; use value() where that must
        // differ from a stored zero.
        return rowOf(table, id).value(QString::fromUtf8(column)).toDouble();
    }
    QVariant value(const char *table, qint64 id, const char *column) const
    {
        return rowOf(table, id).value(QString::fromUtf8(column));
    }
    Rows auditRows() const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM payment_settlement_audit ORDER BY id"));
    }
    // Every row of the tables customer money touches, to compare before and after.
    QString moneySnapshot() const
    {
        QString text;
        // Only these tables are compared; counter bills and return notes aren't among them.
        for (const char *table : {"bills", "customer_payments", "payment_settlement_audit", "products", "stock_history",
                                  "product_serials", "crm_lead_conversion_history"}) {
            // SQL can't bind a table name as a parameter, so it goes into the text, from the fixed
            // list above. The order by id keeps two snapshots of unchanged rows equal.
            for (const Row &row :
                 db->rawQuery(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QString::fromUtf8(table)))) {
                text += QString::fromUtf8(table);
                // Each column adds a part such as |id=3 to the row's line. NULL and an empty text
                // look alike here.
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    text += QLatin1Char('|') + it.key() + QLatin1Char('=') + it.value().toString();
                text += QLatin1Char('\n');
            }
        }
        return text;
    }

    // The customer most tests work for.
    qint64 customer = 0;
    // SetUp() attaches it to no store; a test passes it on and then reads ids.
    RecordingAnnouncer announcer;
};

} // namespace erp::test
