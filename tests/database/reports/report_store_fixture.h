/*
 * Prepares a database with the report and return tables and gives the report tests short helpers
 * that write rows into them. Most helpers take loosely typed values, so a test can store text
 * where a number belongs, an unreadable date or NULL. Some return the new row's id, and a bill or
 * job card has to be written before the lines, movements or parts that refer to it. Filters are
 * built here too, with a fixed today, so that the figures for a named period don't change with the
 * clock.
 */
#pragma once

// Stored rows of every kind the business reports read, written as the
// program writes them, for the report store tests.
#include "database/reports/report_store.h"
#include "database/returns/return_store.h"
#include "database/schema/return_schema.h"
#include "support/sales_fixture.h"

#include <optional>

namespace erp::test {

// Wednesday 12 March 2025.
inline const QDate kToday(2025, 3, 12);

// Makes a text value: t("5") is stored as text where a bare 5 is stored as a number, unless the
// column's affinity converts it.
inline QVariant t(const char *value)
{
    return QVariant(QString::fromUtf8(value));
}

// A period choice with its custom days.
struct ReportPeriod {
    // Points at a string literal in the tests, so nothing has to own or free it.
    const char *name;
    // Both days stay null for named periods and are filled in for Custom.
    QDate from;
    QDate to;
};

// Tests derive from this class and combine its writers freely. Bill, expense and loan amounts are
// in whole currency units with decimals, while return notes are in paise: 118000 there matches
// 1180.0 on a bill.
class ReportStoreFixture : public SalesDatabaseTest {
protected:
    void SetUp() override
    {
        // Must come first, since the steps after it work on the base fixture's database.
        SalesDatabaseTest::SetUp();
        ReportStore::prepare(*db);
        db->transaction([](Transaction &txn) { ReturnSchema::ensure(txn); });
    }

    // The file as one that never kept each bill's figures.
    void dropKeptBillFigures()
    {
        // The trigger names are read in full before the first one is dropped. Triggers go before
        // the tables, because in SQLite a trigger on another table outlives the table it writes to
        // and would make the next write to its own table fail. Names are joined into the statement
        // as identifiers can't be bound.
        db->transaction([](Transaction &txn) {
            for (const Row &trigger : txn.rawQuery(QStringLiteral(
                     "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'report_bill_figures_%'")))
                txn.execute(QStringLiteral("DROP TRIGGER ") + trigger.value(QStringLiteral("name")).toString());
            txn.execute(QStringLiteral("DROP TABLE report_bill_figures"));
            txn.execute(QStringLiteral("DROP TABLE report_bill_pending"));
        });
    }

    // Both default branches are Main. That decides where rows without a branch of their own fall:
    // a developer sale counts for Main and for All Branches, but not for South.
    ReportFilter filter(const QString &branch, const QString &period, const QDate &from = {}, const QDate &to = {})
    {
        ReportFilter result;
        result.branch = branch;
        result.period = period;
        result.customFrom = from;
        result.customTo = to;
        // Pinned instead of read from the clock, so Today, Week, Month and Year stay the same on
        // every run.
        result.today = kToday;
        result.defaultBranch = QStringLiteral("Main");
        result.firstActiveBranch = QStringLiteral("Main");
        return result;
    }
    // Lifts the branch and date limits only; cancelled rows still drop out by their status.
    ReportFilter all() { return filter(QStringLiteral("All Branches"), QStringLiteral("All")); }

    // Returns the id that line, movement and receipt take. The three amounts are stored as given,
    // with no check that grand total equals subtotal plus tax. A job card id above 0 makes the
    // bill a service invoice even if no such card exists.
    qint64 bill(const QVariant &number, const QVariant &date, const QVariant &branch, const QVariant &status,
                const QVariant &type, const QVariant &grand, const QVariant &gst, const QVariant &subtotal,
                const QVariant &jobCard = QVariant())
    {
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", number},
                           {"bill_date", date},
                           {"branch", branch},
                           {"bill_status", status},
                           {"bill_type", type},
                           {"grand_total", grand},
                           {"gst_total", gst},
                           {"subtotal", subtotal},
                           {"service_job_card_id", jobCard}}));
    }
    // Stores no price: a bill costed by its lines uses the product's present purchase price. The
    // product id may be NULL or belong to no product, in which case the line adds no cost.
    void line(qint64 billId, const QVariant &productId, const QVariant &quantity)
    {
        insert(*db, QStringLiteral("bill_items"),
               map({{"bill_id", billId},
                    {"product_id", productId},
                    {"product_name", QStringLiteral("Item")},
                    {"quantity", quantity}}));
    }
    // The sign carries the direction: a change of -2 at unit cost 150 is a sale costing 300, while
    // a positive change lowers the cost. The product is fixed at 1 and the stock levels at 0, so
    // tests must not rely on them.
    void movement(const QVariant &reference, const QVariant &entry, const QVariant &referenceType,
                  const QVariant &change, const QVariant &unitCost)
    {
        insert(*db, QStringLiteral("stock_history"),
               map({{"product_id", 1},
                    {"entry_type", entry},
                    {"quantity_change", change},
                    {"stock_before", 0},
                    {"stock_after", 0},
                    {"unit_cost", unitCost},
                    {"reference_type", referenceType},
                    {"reference_id", reference},
                    {"entry_date", QStringLiteral("2025-03-01")}}));
    }
    // Returns the card's id for its parts. A bill finds the card either by that id or, lacking
    // one, by a bill number equal to the invoice number once both are trimmed.
    qint64 jobCard(const QString &number, const QVariant &invoiceNumber)
    {
        return insert(*db, QStringLiteral("service_job_cards"),
                      map({{"job_card_number", number},
                           {"service_category", QStringLiteral("Laptop")},
                           {"customer_name", QStringLiteral("Asha")},
                           {"product_or_project", QStringLiteral("Laptop")},
                           {"estimate_date", QStringLiteral("2025-03-01")},
                           {"delivery_date", QStringLiteral("2025-03-02")},
                           {"delivery_time", QStringLiteral("10:00")},
                           {"invoice_number", invoiceNumber.isNull() ? QVariant(QString()) : invoiceNumber}}));
    }
    // A part costs quantity times cost price, so 2 at 150.0 adds 300 to the service invoice of its
    // card.
    void part(qint64 jobCardId, const QVariant &quantity, const QVariant &cost)
    {
        insert(*db, QStringLiteral("service_job_card_parts"),
               map({{"job_card_id", jobCardId},
                    {"product_id", 1},
                    {"product_name", QStringLiteral("Part")},
                    {"quantity", quantity},
                    {"cost_price", cost}}));
    }
    // The amount is loosely typed so that text such as " 300 " can be stored; the status defaults
    // to one that counts.
    void expense(const QVariant &date, const QVariant &branch, const QVariant &category, const QVariant &amount,
                 const QVariant &status = t("ACTIVE"))
    {
        insert(*db, QStringLiteral("expenses"),
               map({{"expense_date", date},
                    {"branch", branch},
                    {"category", category},
                    {"description", QStringLiteral("Spent")},
                    {"amount", amount},
                    {"expense_status", status}}));
    }
    // Written to a table of its own, yet the profit and loss counts it among the general expenses.
    void counterExpense(const QVariant &date, const QVariant &branch, const QVariant &category, double amount,
                        const QVariant &status = t("ACTIVE"))
    {
        insert(*db, QStringLiteral("esavai_expenses"),
               map({{"expense_date", date},
                    {"branch", branch},
                    {"category", category},
                    {"amount", amount},
                    {"expense_status", status}}));
    }
    // Each call makes a fund of its own, because the status that can cancel the spending sits on
    // the fund and not on the entry. The 5000 issued is a fixed filler; the entry's amount is what
    // was spent.
    void siteFundEntry(const QVariant &fundStatus, const QVariant &date, const QVariant &category, double amount)
    {
        const qint64 fund = insert(*db, QStringLiteral("staff_site_funds"),
                                   map({{"staff_id", 1},
                                        {"branch", QStringLiteral("Main")},
                                        {"issue_date", QStringLiteral("2025-03-01")},
                                        {"amount", 5000.0},
                                        {"fund_status", fundStatus}}));
        insert(*db, QStringLiteral("staff_site_fund_expenses"),
               map({{"site_fund_id", fund}, {"expense_date", date}, {"category", category}, {"amount", amount}}));
    }
    // Total and income are separate because just the income is revenue: a bill of 5000 with income
    // 50 adds 50.
    void counterBill(const QString &number, const QVariant &date, const QVariant &branch, const QVariant &status,
                     double grand, const QVariant &income)
    {
        insert(*db, QStringLiteral("esavai_bills"),
               map({{"bill_number", number},
                    {"bill_type", QStringLiteral("E-Sevai")},
                    {"branch", branch},
                    {"bill_date", date},
                    {"grand_total", grand},
                    {"service_income", income},
                    {"bill_status", status}}));
    }
    // The table row gets no branch. Revenue is the sale's amount, not what was received, so 20000
    // with 5000 received counts as 20000.
    void developerSale(const QString &number, const QVariant &date, const QVariant &status, const QVariant &amount,
                       double received)
    {
        insert(*db, QStringLiteral("developer_sales"),
               map({{"sale_number", number},
                    {"product_name", QStringLiteral("Billing app")},
                    {"sale_date", date},
                    {"amount", amount},
                    {"received_amount", received},
                    {"sale_status", status}}));
    }
    // Takes both the salary month and the paid date, since the period chosen decides which of the
    // two places the salary.
    void payroll(qint64 staffId, const QVariant &branch, const QVariant &month, const QVariant &paidDate,
                 const QVariant &status, const QVariant &salary)
    {
        insert(*db, QStringLiteral("staff_payrolls"),
               map({{"staff_id", staffId},
                    {"branch", branch},
                    {"salary_month", month},
                    {"paid_date", paidDate},
                    {"payroll_status", status},
                    {"salary_after_absence", salary}}));
    }
    // The branch is stored on the loan, so each payment gets a new loan. Principal 9000 and
    // interest 1000 make a payment of 10000, of which the profit and loss counts the 1000.
    void loanPayment(const QVariant &branch, const QVariant &date, const QVariant &status, double principal,
                     double interest)
    {
        const qint64 loan = insert(*db, QStringLiteral("loans"),
                                   map({{"loan_name", QStringLiteral("Shop loan")},
                                        {"lender_name", QStringLiteral("Bank")},
                                        {"branch", branch},
                                        {"loan_date", QStringLiteral("2024-01-01")}}));
        insert(*db, QStringLiteral("loan_payments"),
               map({{"loan_id", loan},
                    {"payment_date", date},
                    {"payment_type", QStringLiteral("EMI")},
                    {"principal_amount", principal},
                    {"interest_amount", interest},
                    {"total_amount", principal + interest},
                    {"payment_status", status}}));
    }
    // A posted sale or purchase return note of the party with one line per
    // cost (none: the line's original cost is unknown), settled as credit
    // but for `refundPaise` paid back at once.
    void returnNote(const QString &kind, const QVariant &branch, const QVariant &date, qint64 totalPaise,
                    qint64 taxPaise, const QList<std::optional<qint64>> &costs, qint64 sourceId = 1, qint64 party = 1,
                    qint64 refundPaise = 0)
    {
        // Shared by all tests in the process and raised before use, so the keys run r-1, r-2 and
        // so on without repeating.
        static int next = 0;
        // The credit is what the refund leaves over: 118000 with 18000 refunded gives 100000. A
        // refund must not exceed the total, or the credit turns negative.
        const qint64 note =
            insert(*db, QStringLiteral("document_returns"),
                   map({{"request_key", QStringLiteral("r-%1").arg(++next)},
                        {"request_body", QStringLiteral("{}")},
                        {"kind", kind},
                        {"source_id", sourceId},
                        {"source_number", QStringLiteral("GST-1")},
                        {"party_id", party},
                        {"branch", branch},
                        {"return_date", date},
                        {"financial_year", QStringLiteral("2024-25")},
                        {"reason", QStringLiteral("Damaged")},
                        {"actor_id", 1},
                        {"settlement", refundPaise > 0 ? QStringLiteral("immediateRefund") : QStringLiteral("credit")},
                        {"payment_mode", QStringLiteral("Cash")},
                        {"reference", QString()},
                        {"total_paise", totalPaise},
                        {"due_reduction_paise", 0},
                        {"credit_paise", totalPaise - refundPaise},
                        {"refund_paise", refundPaise},
                        {"state", QStringLiteral("posting")}}));
        const qint64 count = costs.size();
        // The totals are split evenly by integer division, so they should divide by the number of
        // costs: 100 over 3 lines gives 33 each and loses 1. Half of a line's tax is rounded down
        // and the other half takes the rest, so 5 becomes 2 and 3. An empty cost list writes no
        // lines and divides by nothing.
        for (qint64 i = 0; i < count; ++i) {
            const std::optional<qint64> cost = costs.at(i);
            insert(*db, QStringLiteral("document_return_lines"),
                   map({{"return_id", note},
                        {"source_item_id", i + 1},
                        {"product_id", 1},
                        {"quantity", 1},
                        {"snapshot", QStringLiteral("{\"product_name\":\"Item\"}")},
                        {"taxable_paise", (totalPaise - taxPaise) / count},
                        {"cgst_paise", taxPaise / count / 2},
                        {"sgst_paise", taxPaise / count - taxPaise / count / 2},
                        {"igst_paise", 0},
                        {"total_paise", totalPaise / count},
                        {"serial_ids", QStringLiteral("[]")},
                        {"cost_paise", cost ? QVariant(*cost) : QVariant()}}));
        }
        // Lines are written while the note posts; a posted note's lines are fixed.
        execute(*db, QStringLiteral("UPDATE document_returns SET state = 'posted' WHERE id = ?"), {note});
    }
    // Grand total and paid amount are independent, so a bill can be stored unpaid, part paid or
    // paid.
    qint64 purchaseBill(const QString &number, const QVariant &supplierId, const QVariant &date, const QVariant &branch,
                        const QVariant &status, double grand, double paid)
    {
        return insert(*db, QStringLiteral("purchase_bills"),
                      map({{"purchase_number", number},
                           {"supplier_id", supplierId},
                           {"supplier_name", QStringLiteral("Metro Traders")},
                           {"purchase_date", date},
                           {"branch", branch},
                           {"payment_mode", QStringLiteral("Cash")},
                           {"grand_total", grand},
                           {"paid_amount", paid},
                           {"bill_status", status}}));
    }
    // The bill id is stored as given, whether NULL, 0, negative or that of no bill. The defaults
    // place the receipt on the fixture's today in Main.
    void receipt(const QVariant &billId, double amount, const QVariant &date = t("2025-03-12"),
                 const QVariant &branch = t("Main"))
    {
        // Counts apart from the return notes' counter and gives each receipt its own number.
        static int next = 0;
        insert(*db, QStringLiteral("customer_payments"),
               map({{"receipt_number", QStringLiteral("T-%1").arg(++next)},
                    {"customer_id", 1},
                    {"bill_id", billId},
                    {"payment_date", date},
                    {"branch", branch},
                    {"amount", amount}}));
    }
};

} // namespace erp::test
