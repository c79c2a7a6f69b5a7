// The rows and totals of the document tabs (sales, service, purchase,
// inventory) against the rules applied to the stored rows one at a time.
#include "database/accounts/account_cash_flow_store.h"
#include "database/purchases/purchase_bill_store.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store_fixture.h"
#include "database/reports/report_table_store.h"
#include "database/schema/report_bill_figures_schema.h"
#include "models/company/head_office_place.h"
#include "models/customers/customer_due_rules.h"
#include "models/reports/business_report_rules.h"
#include "models/reports/report_row_rules.h"
#include "utils/money.h"
#include "utils/row_value.h"

namespace erp::test {
namespace {

// Checks the report tables by storing awkward bills, purchases, products and returns in the
// fixture's database and comparing what ReportTableStore reads with expected figures worked out
// separately. Those figures come from a plain query, from the row rules applied one stored row at
// a time, or from sums written out by hand. The helpers turn typed report lines into generic rows,
// so one set of lookups by number and key serves sales, service and purchase lists. Further down,
// trend rows are checked for grouping, order and branch naming, and their sums are held against
// the profit and loss totals.
class ReportTableStoreTest : public ReportStoreFixture {
protected:
    BillReport bills(const ReportFilter &f) { return ReportTableStore(*db).bills(f); }
    PurchaseReport purchases(const ReportFilter &f) { return ReportTableStore(*db).purchases(f); }

    static Rows asRows(const QList<ReportBillLine> &bills) { return BillReport::rows(bills); }
    // The key has no default here, unlike the overload for bills, because purchase rows are looked
    // up by "purchase_number" and the default "bill_number" would not name their column.
    static QStringList numbers(const QList<ReportPurchaseLine> &lines, const char *key)
    {
        return numbers(PurchaseReport::rows(lines), key);
    }
    static QStringList numbers(const QList<ReportBillLine> &bills) { return numbers(asRows(bills)); }
    static Row byNumber(const QList<ReportBillLine> &bills, const QString &number)
    {
        return byNumber(asRows(bills), number);
    }
    // Keeps the rows' own order, so a comparison with an expected list checks the sort order as
    // well as which rows are present.
    static QStringList numbers(const Rows &rows, const char *key = "bill_number")
    {
        QStringList result;
        for (const Row &row : rows)
            result << Lenient::toText(row.value(QLatin1String(key)));
        return result;
    }
    // Returns the first match. A missing number is recorded as a failure but does not stop the
    // test: the caller carries on with an empty row, so later failures on the same bill may only
    // be echoes of this one.
    static Row byNumber(const Rows &rows, const QString &number)
    {
        for (const Row &row : rows) {
            if (Lenient::toText(row.value(QStringLiteral("bill_number"))) == number)
                return row;
        }
        ADD_FAILURE() << "no row " << number.toStdString();
        return {};
    }
    static double n(const Row &row, const char *key) { return ReportRowRules::n(row.value(QLatin1String(key))); }

    // The column name is pasted into the SQL because a placeholder can stand for a value but not
    // for an identifier. Pass only literal column names; the value and id are bound, so a value
    // may be text, number or null.
    void setBill(qint64 id, const char *column, const QVariant &value)
    {
        execute(*db, QStringLiteral("UPDATE bills SET %1 = ? WHERE id = ?").arg(QLatin1String(column)), {value, id});
    }
    // Puts the arguments in the order the tests think in and leaves the second field of
    // purchaseBill null. Note that purchaseBill wants the branch before the status, while here the
    // branch comes last so that it can default to Main.
    qint64 purchase(const QString &number, const QVariant &date, const QVariant &status, double grand, double paid,
                    const QVariant &branch = t("Main"))
    {
        return purchaseBill(number, QVariant(), date, branch, status, grand, paid);
    }
    // Product and name are fixed because the tests vary only the quantity, which feeds the count
    // of items purchased.
    void purchaseLine(qint64 purchaseId, const QVariant &quantity)
    {
        insert(*db, QStringLiteral("purchase_items"),
               map({{"purchase_bill_id", purchaseId},
                    {"product_id", 1},
                    {"product_name", QStringLiteral("Cable")},
                    {"quantity", quantity}}));
    }
    void supplierPayment(qint64 purchaseId, double amount)
    {
        // The counter lives as long as the process, not the test, so receipt numbers stay distinct
        // within a database but depend on which tests ran earlier. Don't assert on a particular SP
        // number.
        static int next = 0;
        insert(*db, QStringLiteral("supplier_payments"),
               map({{"receipt_number", QStringLiteral("SP-%1").arg(++next)},
                    {"supplier_id", 1},
                    {"purchase_bill_id", purchaseId},
                    {"payment_date", QStringLiteral("2025-03-12")},
                    {"branch", QStringLiteral("Main")},
                    {"amount", amount}}));
    }
};

// The SALES and SERVICE rows as the tabs read them (the shared bill read, then
// stored columns, receipts and job cards by runs of ids) against the plain
// one query over every bill with its receipts and card joined.
TEST_F(ReportTableStoreTest, BillRowsAreThoseOfThePlainQuery)
{
    // This card names INV-1 while the bill below is stored as "INV-1 " with a trailing space and
    // no card id, so the two can be joined only by comparing trimmed numbers.
    const qint64 card = jobCard(QStringLiteral("JC-1"), t("INV-1"));
    const qint64 gone = jobCard(QStringLiteral("JC-2"), t(""));
    const qint64 a = bill(t("INV-1 "), t("2025-03-12"), t("Main"), t("ACTIVE"), t("GST"), 1180.0, 180.0, 1000.0);
    // B-2 keeps the id of a card that is deleted a few lines down, so it points at a row that no
    // longer exists. Its date is also day-first and its status in mixed case.
    const qint64 b = bill(t("B-2"), t("12/03/2025"), t("Main"), t("Active"), t("GST"), 590.0, 90.0, 500.0, gone);
    const qint64 c =
        bill(t("C-3"), t("2025-03-11T10:00:00.000"), t("South"), t("ACTIVE"), t("NON-GST"), t("400"), 0.0, 400.0, 999);
    const qint64 d = bill(t("D-4"), t("garbage"), t("Main"), t("ACTIVE"), t("GST"), 100.0, 18.0, 82.0);
    bill(t("E-5"), t("2025-03-10"), t("Main"), t("CANCELLED"), t("GST"), 100.0, 18.0, 82.0);
    // The delete has to come after B-2 is stored with this id; that leaves a card id above zero
    // with no card behind it, which the left join must show as empty card columns.
    execute(*db, QStringLiteral("DELETE FROM service_job_cards WHERE id = ?"), {gone});
    setBill(a, "advance_paid", t("50"));
    setBill(b, "received_amount", 100.0);
    receipt(a, 200.0);
    // The same bill id is stored this time as text. Both receipts belong to the bill, so a read
    // that matches ids by type as well as value would lose 300 of the 500.
    receipt(QString::number(a), 300.0);
    receipt(c, 20.0);
    receipt(d, 5.0);
    // Return amounts are in paise while bill amounts are not: 23600 is 236.00 with 36.00 tax, and
    // the listed cost 12000 is 120.00.
    returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-12"), 23600, 3600, {12000}, a);
    part(card, 1, 40.0);
    // A card invoiced twice, and one whose id lies far from the others'.
    bill(t("H-8"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("NON-GST"), 200.0, 0.0, 200.0, card);
    // The variable holds the id the card is about to get, so the update below finds the row under
    // far - 1000. The I-9 bill is stored afterwards and uses the new id.
    const qint64 far = jobCard(QStringLiteral("JC-9"), t("I-9")) + 1000;
    execute(*db, QStringLiteral("UPDATE service_job_cards SET id = ? WHERE id = ?"), {far, far - 1000});
    bill(t("I-9"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("NON-GST"), 300.0, 0.0, 300.0, far);
    // Two bills of one customer (the read shares its texts) and one priced by
    // its lines at today's purchase price, having no sale movements.
    const qint64 product =
        insert(*db, QStringLiteral("products"), map({{"name", QStringLiteral("Lamp")}, {"purchase_price", 12.5}}));
    for (const char *number : {"F-6", "G-7"}) {
        const qint64 id = bill(t(number), t("2025-03-12"), t("Main"), t("ACTIVE"), t("GST"), 236.0, 36.0, 200.0);
        execute(*db, QStringLiteral("UPDATE bills SET customer_name = 'Asha', customer_mobile = '98400' WHERE id = ?"),
                {id});
        // Two units at the purchase price of 12.5 give the cost of 25.0 that is checked for G-7 in
        // each period and branch below.
        line(id, product, 2);
    }
    // These cells are compared as variants and must match exactly, while the figures listed after
    // them are read as numbers and compared as doubles.
    const QString keys[] = {
        QStringLiteral("bill_number"),      QStringLiteral("bill_date"),       QStringLiteral("customer_name"),
        QStringLiteral("grand_total"),      QStringLiteral("card_id"),         QStringLiteral("job_card_number"),
        QStringLiteral("service_category"), QStringLiteral("job_status"),      QStringLiteral("net_total"),
        QStringLiteral("returned_amount"),  QStringLiteral("customer_mobile"), QStringLiteral("customer_id"),
        QStringLiteral("advance_paid"),     QStringLiteral("received_amount")};
    const char *figures[] = {"revenue", "gst", "cost", "paid", "due"};
    // From the figures the file keeps, then from the bills themselves in a
    // file that keeps none.
    for (const bool kept : {true, false}) {
        if (!kept)
            dropKeptBillFigures();
        // Guards against a hollow test: if the drop did nothing, or the figures were absent from
        // the start, both passes would take the same path and still agree.
        ASSERT_EQ(ReportBillFigures::kept(*db), kept);
        for (const char *period : {"Month", "All", "Today"}) {
            for (const QString &branch : {QStringLiteral("All Branches"), QStringLiteral("Main")}) {
                const ReportFilter f = filter(branch, QString::fromUtf8(period));
                // The period and branch conditions come from the shared clause, with its arguments
                // in rows.args. This test therefore checks how receipts, cards and figures are
                // gathered around that clause, not the clause itself.
                const ReportClause rows = ReportStore::billRows(f);
                Rows plain = db->rawQuery(
                    QStringLiteral(
                        "SELECT r.*, COALESCE((SELECT TOTAL(%1) FROM customer_payments p WHERE p.bill_id = r.id), 0.0) "
                        "AS receipted, jc.id AS card_id, jc.job_card_number, jc.service_category, jc.job_status "
                        "FROM (%2) r LEFT JOIN service_job_cards jc ON r.jid > 0 AND jc.id = r.jid ORDER BY r.id DESC")
                        .arg(ReportSql::number(QStringLiteral("p.amount")), rows.sql),
                    rows.args);
                // The projection must run before the due rule further down, because the due is
                // worked from the total net of returns. Without it the bill with the 236.00 return
                // would be expected to owe too much.
                plain = ReturnStore(*db).projectBills(ReturnKind::sale, plain);
                const BillReport report = bills(f);
                // The report splits bills into two lists, each newest first, but joined end to end
                // they are no longer in id order. Sorting by id descending lines them up with the
                // plain query's ORDER BY, so rows can be compared by position.
                Rows shown = asRows(report.salesBills) + asRows(report.serviceBills);
                std::sort(shown.begin(), shown.end(), [](const Row &x, const Row &y) {
                    return RowValue::integer(x, QStringLiteral("id")) > RowValue::integer(y, QStringLiteral("id"));
                });
                // A fatal check, since the loop below indexes the shown rows by the plain rows'
                // positions and would run past the end if the report had dropped a bill.
                ASSERT_EQ(shown.size(), plain.size()) << period;
                for (qsizetype i = 0; i < plain.size(); ++i) {
                    Row &expected = plain[i];
                    const double receipted = n(expected, "receipted");
                    // The rule takes the stored bill plus the sum of its receipts, so the expected
                    // amount rests on the same columns the report reads and not on a figure typed
                    // in here. The row is changed in place, and the loop over figures then reads
                    // it back.
                    expected.insert(QStringLiteral("paid"), CustomerDueRules::receivedAmount(expected, receipted));
                    expected.insert(QStringLiteral("due"), CustomerDueRules::dueAmount(expected, receipted));
                    const std::string at = std::string(kept ? "kept " : "plain ") + period + " " +
                                           expected.value(QStringLiteral("bill_number")).toString().toStdString();
                    EXPECT_EQ(RowValue::integer(shown.at(i), QStringLiteral("id")),
                              RowValue::integer(expected, QStringLiteral("id")))
                        << at;
                    for (const QString &key : keys)
                        EXPECT_EQ(shown.at(i).value(key), expected.value(key)) << at << " " << key.toStdString();
                    for (const char *key : figures)
                        EXPECT_DOUBLE_EQ(n(shown.at(i), key), n(expected, key)) << at << " " << key;
                    // Tests the split in both directions: a row with a card id above zero must be
                    // among the service bills, and a row without one must not be. Looking up the
                    // whole row also shows that joining and sorting left its cells alone.
                    EXPECT_EQ(ReportRowRules::id(shown.at(i).value(QStringLiteral("jid"))) > 0,
                              asRows(report.serviceBills).contains(shown.at(i)))
                        << at;
                }
                EXPECT_NEAR(n(byNumber(report.salesBills, QStringLiteral("G-7")), "cost"), 25.0, 1e-9) << period;
            }
        }
    }
    // Kept again, as the file's open makes them.
    db->transaction([](Transaction &txn) { ReportBillFiguresSchema::ensure(txn); });
}

TEST_F(ReportTableStoreTest, BillsReadOnTwoConnectionsAreThoseOfOneRead)
{
    // Service invoices, returns, receipts, line-priced bills, a cancelled
    // bill and a back-dated one spread over every part of the bills' ids, so
    // each span of a split read holds some of each.
    const qint64 product =
        insert(*db, QStringLiteral("products"), map({{"name", QStringLiteral("Lamp")}, {"purchase_price", 12.5}}));
    const QString dates[] = {QStringLiteral("2025-03-12"), QStringLiteral("2025-03-01"), QStringLiteral("2025-01-20"),
                             QStringLiteral("2024-11-05"), QStringLiteral("12/03/2025")};
    // The remainders by 3, 4, 5, 6 and 7 overlap in shifting ways, so the features mix along the
    // id range. B-17 is the only cancelled bill, and it also gets a job card (17 % 4 = 1), a
    // receipt (17 % 5 = 2) and a return (17 % 7 = 3).
    for (int i = 0; i < 41; ++i) {
        const QString number = QStringLiteral("B-%1").arg(i);
        const QVariant branch = i % 3 == 0 ? t("South") : t("Main");
        const QVariant status = i == 17 ? t("CANCELLED") : t("ACTIVE");
        const double grand = 100.0 + i * 11.5;
        QVariant card;
        // Ten bills get a card, B-1, B-5 and so on up to B-37. Nine of them can appear as service
        // invoices because B-17 is cancelled.
        if (i % 4 == 1) {
            card = jobCard(QStringLiteral("JC-%1").arg(i), number);
            part(card.toLongLong(), 1, 10.0 + i);
        }
        const qint64 id =
            bill(number, dates[i % 5], branch, status, i % 2 ? t("GST") : t("NON-GST"), grand, 9.0, grand - 9.0, card);
        // The same remainder picks the date, so each bill with a receipt is dated 2025-01-20.
        // Received amounts therefore show up in the longer periods and not in a March one.
        if (i % 5 == 2)
            receipt(id, grand / 2);
        if (i % 7 == 3)
            returnNote(QStringLiteral("sale"), branch, t("2025-03-05"), 2500, 300, {1000}, id);
        // Three units at 12.5 give these bills a cost of 37.5 from their lines. B-10 is such a
        // bill and has a return as well.
        if (i % 6 == 4)
            line(id, product, 3);
    }
    // A day far back among the newest ids.
    bill(t("OLD-1"), t("2023-06-01"), t("Main"), t("ACTIVE"), t("GST"), 50.0, 9.0, 41.0);
    for (const char *period : {"All", "Year", "Month"}) {
        for (const QString &branch : {QStringLiteral("All Branches"), QStringLiteral("Main")}) {
            const ReportFilter f = filter(branch, QString::fromUtf8(period));
            const std::string at = std::string(period) + " " + branch.toStdString();
            const BillReport split = bills(f);
            // Inside a transaction the read keeps to its one connection.
            BillReport one;
            // Deferred mode takes no write lock at the start, which is enough as the lambda only
            // reads. The result is carried out through the captured variable.
            db->transaction([&](Transaction &) { one = bills(f); }, Database::TransactionMode::Deferred);
            // Two empty reports would compare equal, so this makes sure that there is something to
            // compare for the period and branch.
            ASSERT_FALSE(one.salesBills.isEmpty()) << at;
            EXPECT_EQ(asRows(split.salesBills), asRows(one.salesBills)) << at;
            EXPECT_EQ(asRows(split.serviceBills), asRows(one.serviceBills)) << at;
            EXPECT_EQ(split.saleReturnLines, one.saleReturnLines) << at;
            EXPECT_EQ(split.returns.saleTotalPaise, one.returns.saleTotalPaise) << at;
            EXPECT_EQ(split.returns.saleCostPaise, one.returns.saleCostPaise) << at;
            // The same sums in the same order, to the last bit.
            EXPECT_EQ(split.salesInvoiceTotal, one.salesInvoiceTotal) << at;
            // Adding doubles in another order, or adding up subtotals per span, can change the
            // last bits. The exact comparisons here and below therefore demand that a split read
            // sums the bills in the same order as a single read.
            EXPECT_EQ(split.salesInvoiceReceived, one.salesInvoiceReceived) << at;
            EXPECT_EQ(split.salesInvoiceDue, one.salesInvoiceDue) << at;
            EXPECT_EQ(split.serviceInvoiceTotal, one.serviceInvoiceTotal) << at;
            EXPECT_EQ(split.serviceInvoiceDue, one.serviceInvoiceDue) << at;
            EXPECT_EQ(split.sums.gst, one.sums.gst) << at;
            EXPECT_EQ(split.sums.salesRevenue, one.sums.salesRevenue) << at;
            EXPECT_EQ(split.sums.salesCost, one.sums.salesCost) << at;
            EXPECT_EQ(split.sums.serviceRevenue, one.sums.serviceRevenue) << at;
            EXPECT_EQ(split.sums.servicePartsCost, one.sums.servicePartsCost) << at;
        }
    }
    const BillReport every = bills(all());
    // The loop stores 41 bills, B-17 drops out as cancelled and OLD-1 is added, which makes 41
    // again. A bill read twice or lost where two spans meet would change the count.
    EXPECT_EQ(every.salesBills.size() + every.serviceBills.size(), 41) << "every active bill once";
    EXPECT_EQ(numbers(every.salesBills).first(), QStringLiteral("OLD-1")) << "newest id first";
    // B-0 was stored first and has no job card, so it is the lowest id among the sales. OLD-1
    // leads despite its 2023 date, which shows that the order follows ids and not dates.
    EXPECT_EQ(numbers(every.salesBills).last(), QStringLiteral("B-0"));
}

TEST_F(ReportTableStoreTest, BillsSplitIntoSalesAndServiceWithTheirJobCards)
{
    // The spaces around the number are deliberate: the INV-7 bill below carries no card id, so it
    // becomes a service invoice only if the card's number is trimmed before the two are compared.
    const qint64 card = jobCard(QStringLiteral("JC-7"), t(" INV-7 "));
    execute(*db, QStringLiteral("UPDATE service_job_cards SET job_status = 'Delivered' WHERE id = ?"), {card});
    part(card, 2, 150.0);
    bill(t("INV-7"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("GST"), 1180.0, 180.0, 1000.0);
    // A card id that names no card still makes a service invoice.
    bill(t("S-2"), t("2025-03-11"), t("Main"), t("ACTIVE"), t("NON-GST"), 500.0, 0.0, 500.0, 999);
    // A non-GST bill with a stored GST shows none; GST above the total
    // shows the subtotal as revenue.
    bill(t("N-3"), t("2025-03-10"), t("Main"), t("ACTIVE"), t("NON-GST"), 300.0, 54.0, 300.0);
    // GST of 150 on a total of 100 would give a revenue of -50, so the subtotal of 80 is expected
    // instead. The trailing space in the status and the lower-case type must not keep the bill out
    // or change how it is treated.
    bill(t("G-4"), t("2025-03-10"), t("Main"), t("active "), t("gst"), 100.0, 150.0, 80.0);
    // The leading space checks that the status is trimmed before the test for cancelled; otherwise
    // 900 would be added to the sales total.
    bill(t("C-5"), t("2025-03-10"), t("Main"), t(" cancelled"), t("GST"), 900.0, 0.0, 900.0);

    const BillReport report = bills(filter(QStringLiteral("All Branches"), QStringLiteral("Month")));
    EXPECT_EQ(numbers(report.salesBills), (QStringList{QStringLiteral("G-4"), QStringLiteral("N-3")}))
        << "newest id first, cancelled left out";
    EXPECT_EQ(numbers(report.serviceBills), (QStringList{QStringLiteral("S-2"), QStringLiteral("INV-7")}));

    const Row matched = byNumber(report.serviceBills, QStringLiteral("INV-7"));
    EXPECT_EQ(matched.value(QStringLiteral("job_card_number")).toString(), QStringLiteral("JC-7"));
    EXPECT_EQ(matched.value(QStringLiteral("service_category")).toString(), QStringLiteral("Laptop"));
    EXPECT_EQ(matched.value(QStringLiteral("job_status")).toString(), QStringLiteral("Delivered"));
    // Two parts at 150 make 300. The tolerance of 0.005 used throughout is half of the smallest
    // two-decimal step, so amounts must agree to the second decimal place.
    EXPECT_NEAR(n(matched, "cost"), 300.0, 0.005);
    EXPECT_NEAR(n(matched, "revenue"), 1000.0, 0.005);
    // S-2 counts as service on the strength of its card id alone, yet no card was found, so the
    // row must carry no card_id value to open.
    EXPECT_FALSE(RowValue::isPresent(byNumber(report.serviceBills, QStringLiteral("S-2")), QStringLiteral("card_id")));

    const Row nonGst = byNumber(report.salesBills, QStringLiteral("N-3"));
    EXPECT_EQ(n(nonGst, "gst"), 0.0);
    // The whole 300 is revenue. Taking off the stored GST of 54, as for a GST bill, would give
    // 246.
    EXPECT_NEAR(n(nonGst, "revenue"), 300.0, 0.005);
    EXPECT_NEAR(n(byNumber(report.salesBills, QStringLiteral("G-4")), "revenue"), 80.0, 0.005);

    // Invoice totals use the grand total, 300 + 100 for N-3 and G-4, while the sales revenue below
    // uses 300 + 80. The two differ by the 20 between G-4's total and its subtotal.
    EXPECT_NEAR(report.salesInvoiceTotal, 400.0, 0.005);
    EXPECT_NEAR(report.serviceInvoiceTotal, 1680.0, 0.005);
    const ProfitLossFigures figures = report.figures();
    EXPECT_NEAR(figures.salesRevenue, 380.0, 0.005);
    // INV-7 gives 1180 - 180 = 1000 and S-2 its full 500, while the service total above counts
    // both gross as 1680.
    EXPECT_NEAR(figures.serviceRevenue, 1500.0, 0.005);
    EXPECT_NEAR(figures.serviceProductCost, 300.0, 0.005);
    // The same figures as the P&L tab sums them.
    const ProfitLossFigures pl =
        ReportStore(*db).profitLoss(filter(QStringLiteral("All Branches"), QStringLiteral("Month")));
    EXPECT_NEAR(figures.salesRevenue, pl.salesRevenue, 0.005);
    EXPECT_NEAR(figures.serviceRevenue, pl.serviceRevenue, 0.005);
    EXPECT_NEAR(figures.gstCollected, pl.gstCollected, 0.005);
    EXPECT_NEAR(figures.serviceProductCost, pl.serviceProductCost, 0.005);
}

TEST_F(ReportTableStoreTest, ReceivedAndDueFollowTheDueRulesOverEveryReceipt)
{
    const qint64 a = bill(t("A-1"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("GST"), 1180.0, 180.0, 1000.0);
    receipt(a, 300.0);
    receipt(QString::number(a), 200.0);
    const qint64 b = bill(t("B-2"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("GST"), 590.0, 90.0, 500.0);
    // An advance of 700 on a bill of 590 would leave -110, so this bill proves that the due stops
    // at zero.
    setBill(b, "advance_paid", 700.0);
    const qint64 c = bill(t("C-3"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("NON-GST"), 400.0, 0.0, 400.0);
    // The bill records 150 received and a receipt of 100 follows. The expected paid amount is 150,
    // not 250: the stored figure and the receipts are two views of the same money and are not
    // added together.
    setBill(c, "received_amount", 150.0);
    receipt(c, 100.0);
    // A posted return of 236 (36 tax, cost 120) against A-1.
    returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-12"), 23600, 3600, {12000}, a);

    const ReportFilter f = filter(QStringLiteral("Main"), QStringLiteral("Month"));
    const BillReport report = bills(f);

    // The rules over the rows as the rest of the program reads them.
    Rows stored = db->rawQuery(QStringLiteral("SELECT * FROM bills ORDER BY id DESC"));
    stored = ReturnStore(*db).projectBills(ReturnKind::sale, stored);
    // The list holds the receipts of the whole database and is handed over complete for each bill.
    // The rule must pick out the bill's own by id; otherwise A-1 would also be credited with C-3's
    // 100.
    QList<QVariantMap> payments;
    for (const CustomerCashFlowRow &row : AccountCashFlowStore(*db).getCustomerCashFlowPayments())
        payments.append(row.toMap());
    // Summed by this test from the rules, not from the report's rows, so that the two invoice
    // totals checked after the loop have a source of their own.
    double received = 0.0;
    double due = 0.0;
    for (const Row &bill : stored) {
        const Row shown = byNumber(report.salesBills, bill.value(QStringLiteral("bill_number")).toString());
        const double paid = CustomerDueRules::receivedAmount(bill, payments);
        const double owed = CustomerDueRules::dueAmount(bill, payments);
        EXPECT_NEAR(n(shown, "paid"), paid, 0.005)
            << bill.value(QStringLiteral("bill_number")).toString().toStdString();
        EXPECT_NEAR(n(shown, "due"), owed, 0.005) << bill.value(QStringLiteral("bill_number")).toString().toStdString();
        received += paid;
        due += owed;
    }
    EXPECT_NEAR(n(byNumber(report.salesBills, QStringLiteral("A-1")), "paid"), 500.0, 0.005);
    // The due uses the net total after the return; the row stays gross.
    EXPECT_NEAR(n(byNumber(report.salesBills, QStringLiteral("A-1")), "due"), 1180.0 - 236.0 - 500.0, 0.005);
    EXPECT_NEAR(n(byNumber(report.salesBills, QStringLiteral("A-1")), "revenue"), 1000.0, 0.005);
    EXPECT_NEAR(n(byNumber(report.salesBills, QStringLiteral("B-2")), "due"), 0.0, 0.005);
    EXPECT_NEAR(n(byNumber(report.salesBills, QStringLiteral("C-3")), "paid"), 150.0, 0.005);
    EXPECT_NEAR(report.salesInvoiceReceived, received, 0.005);
    EXPECT_NEAR(report.salesInvoiceDue, due, 0.005);

    // Net sales and product cost lose the return; its cards show it.
    const ProfitLossFigures figures = report.figures();
    // The return takes off 200, which is its 236 less 36 tax, because revenue is counted without
    // GST. The sum comes to 1700.
    EXPECT_NEAR(figures.salesRevenue, 1000.0 + 500.0 + 400.0 - 200.0, 0.005);
    EXPECT_NEAR(figures.salesProductCost, -120.0, 0.005) << "no stock movements: only the return's cost";
    EXPECT_EQ(report.returns.saleTotalPaise, 23600);
    EXPECT_EQ(report.returns.saleTaxPaise, 3600);
    ASSERT_EQ(report.saleReturnLines.size(), 1);
    // The return was posted in Main, so a report for South must not list it.
    EXPECT_TRUE(bills(filter(QStringLiteral("South"), QStringLiteral("Month"))).saleReturnLines.isEmpty());
}

TEST_F(ReportTableStoreTest, ServiceReceivedIsTotalLessPendingNeverBelowZero)
{
    // SV-1 reaches this card through its number, having no card id of its own, while SV-2 below
    // stores the card's id. Both are thus service invoices on one card, linked in the two possible
    // ways.
    const qint64 card = jobCard(QStringLiteral("JC-1"), t("SV-1"));
    const qint64 over = bill(t("SV-1"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("NON-GST"), 1000.0, 0.0, 1000.0);
    receipt(over, 1400.0);
    const qint64 open = bill(t("SV-2"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("NON-GST"), 500.0, 0.0, 500.0, card);
    receipt(open, 100.0);
    const BillReport report = bills(all());
    EXPECT_NEAR(report.serviceInvoiceTotal, 1500.0, 0.005);
    EXPECT_NEAR(report.serviceInvoiceDue, 400.0, 0.005);
    // SV-1 is overpaid by 400 and owes 0, and SV-2 owes 400, so 1500 - 400 leaves 1100. The excess
    // paid on SV-1 does not count as received.
    EXPECT_NEAR(report.serviceInvoiceReceived(), 1100.0, 0.005) << "not the 1500 the bills' own columns add to";

    // Built by hand, without a database, to reach the lower bound: 100 - 250 would be -150, and
    // the result must be 0.
    BillReport overpaid;
    overpaid.serviceInvoiceTotal = 100.0;
    overpaid.serviceInvoiceDue = 250.0;
    EXPECT_EQ(overpaid.serviceInvoiceReceived(), 0.0);
}

TEST_F(ReportTableStoreTest, PurchasesPaidBalanceItemsAndReturns)
{
    // This bill has no linked supplier payment, so its stored paid amount of 400 is what counts.
    // PUR-2 below has both kinds, and there the linked 600 replaces the stored 500.
    const qint64 legacy = purchase(QStringLiteral("PUR-1"), t("2025-03-10"), t("ACTIVE"), 1000.0, 400.0);
    purchaseLine(legacy, 1.5);
    purchaseLine(legacy, 2.25);
    const qint64 linked = purchase(QStringLiteral("PUR-2"), t("2025-03-11"), t("ACTIVE"), 500.0, 500.0);
    supplierPayment(linked, 600.0);
    purchaseLine(linked, 4);
    const qint64 cancelled = purchase(QStringLiteral("PUR-3"), t("2025-03-11"), t("CANCELLED"), 900.0, 0.0);
    purchaseLine(cancelled, 10);
    // PUR-4 and PUR-5 are there to be left out, one for its branch and the other for its date.
    // Either one would raise the total of 1500 by 300.
    purchase(QStringLiteral("PUR-4"), t("2025-03-11"), t("ACTIVE"), 300.0, 0.0, t("South"));
    purchase(QStringLiteral("PUR-5"), t("2024-01-11"), t("ACTIVE"), 300.0, 0.0);
    returnNote(QStringLiteral("purchase"), t("Main"), t("2025-03-11"), 11800, 1800, {std::nullopt}, legacy);

    const PurchaseReport report = purchases(filter(QStringLiteral("Main"), QStringLiteral("Month")));
    EXPECT_EQ(numbers(report.purchases, "purchase_number"),
              (QStringList{QStringLiteral("PUR-2"), QStringLiteral("PUR-1")}));
    EXPECT_NEAR(report.total, 1500.0, 0.005);
    // PUR-1: 400 paid, 1000 − 118 returned − 400; PUR-2: 600 linked, never below 0.
    EXPECT_NEAR(report.paid, 1000.0, 0.005);
    // PUR-1 contributes 1000 - 118 - 400 = 482. PUR-2 would be 500 - 600 = -100 and counts as 0,
    // so its overpayment does not reduce what is owed on PUR-1.
    EXPECT_NEAR(report.balance, 482.0, 0.005);
    // 1.5 + 2.25 + 4 makes 7.75, so fractional quantities are kept and the 10 units on the
    // cancelled bill are left out.
    EXPECT_NEAR(report.itemsPurchased, 7.75, 1e-9);
    EXPECT_EQ(report.returns.purchaseTotalPaise, 11800);
    EXPECT_EQ(report.returns.purchaseTaxPaise, 1800);
    ASSERT_EQ(report.returnLines.size(), 1);
    EXPECT_EQ(report.returnLines.first().value(QStringLiteral("kind")).toString(), QStringLiteral("purchase"));

    // The row rules on their own.
    EXPECT_EQ(PurchaseReport::purchasePaid(map({{"paid_amount", 250.0}})), 250.0);
    // A linked amount wins even when it is the smaller one: 90 is taken, not 250 and not the sum
    // of both.
    EXPECT_EQ(PurchaseReport::purchasePaid(map({{"paid_amount", 250.0}, {"linked_paid_amount", 90.0}})), 90.0);
    EXPECT_EQ(PurchaseReport::purchaseBalance(map({{"grand_total", 100.0}, {"paid_amount", 250.0}})), 0.0);
    EXPECT_EQ(PurchaseReport::purchaseBalance(map({{"grand_total", 100.0}, {"paid_amount", 40.0}})), 60.0);
}

TEST_F(ReportTableStoreTest, PurchasesOfThePeriodMatchThePlainRuleOverOddDates)
{
    // Dates in every stored form the period test reads (day-first, with a
    // time, unreadable, at the year's edges), a cancelled bill, an empty
    // branch and a bill paid beyond its grand total.
    const QList<std::pair<const char *, const char *>> dates = {{"2025-03-12", "ACTIVE"},
                                                                {"12/03/2025", "ACTIVE"},
                                                                {"2025-03-01T23:59:00", "ACTIVE"},
                                                                {"2025-01-01", "Active"},
                                                                {"2024-12-31", "ACTIVE"},
                                                                {"soon", "ACTIVE"},
                                                                {"2025-03-11", " cancelled"},
                                                                {"10-03-2025", "ACTIVE"},
                                                                {"2025-12-31 10:00", "ACTIVE"},
                                                                {"", "ACTIVE"},
                                                                {"2025-3-5", "ACTIVE"},
                                                                {"2025-03-10", "ACTIVE"}};
    int next = 0;
    for (const auto &[date, status] : dates) {
        ++next;
        // Multiples of 4 get an empty branch before multiples of 3 get South, so bill 12 has no
        // branch and South holds bills 3, 6 and 9.
        const QVariant branch = next % 4 == 0 ? t("") : (next % 3 == 0 ? t("South") : t("Main"));
        const qint64 id =
            purchase(QStringLiteral("PUR-%1").arg(next), t(date), t(status), 100.0 * next, 30.0 * next, branch);
        purchaseLine(id, next);
        // Every second bill also gets a linked payment of 20 per cent beside the stored 30, so
        // using the wrong source for the paid amount would show in the totals.
        if (next % 2 == 0)
            supplierPayment(id, 20.0 * next);
    }
    for (const char *branch : {"All Branches", "Main", "South"}) {
        for (const char *period : {"Today", "Week", "Month", "Year", "Custom", "All"}) {
            SCOPED_TRACE(std::string(branch) + " / " + period);
            // The custom range is passed with each period, which also shows that a range left over
            // in the filter does not disturb the others.
            const ReportFilter f =
                filter(QString::fromUtf8(branch), QString::fromUtf8(period), QDate(2025, 1, 1), QDate(2025, 3, 5));
            // The plain rule: every bill of the file with its computed fields,
            // tested one by one.
            QStringList expected;
            double total = 0.0;
            double paid = 0.0;
            double balance = 0.0;
            for (const Row &bill : PurchaseBillStore(*db).getPurchaseBills(-1, 0)) {
                if (!ReportRowRules::active(bill.value(QStringLiteral("bill_status"))) ||
                    !ReportFilterRules::branchMatches(f, bill.value(QStringLiteral("branch"))) ||
                    !ReportFilterRules::dateMatches(f, bill.value(QStringLiteral("purchase_date"))))
                    continue;
                // Collected in the order the purchase list returns its bills, so the report has to
                // match that order too.
                expected << Lenient::toText(bill.value(QStringLiteral("purchase_number")));
                total += n(bill, "grand_total");
                paid += PurchaseReport::purchasePaid(bill);
                balance += PurchaseReport::purchaseBalance(bill);
            }
            const PurchaseReport report = purchases(f);
            EXPECT_EQ(numbers(report.purchases, "purchase_number"), expected);
            // Exact comparison works here because the amounts are whole numbers, which doubles of
            // this size hold without rounding whatever the order of adding.
            EXPECT_EQ(report.total, total);
            EXPECT_EQ(report.paid, paid);
            EXPECT_EQ(report.balance, balance);
        }
    }
}

TEST_F(ReportTableStoreTest, PurchaseRowsCarryThePlainRowsColumnsAndFigures)
{
    // Each bill's cells against the whole row of the purchase list: payments
    // none, one, several, beyond the total, on a bill with a return, a stored
    // text total and a legacy paid amount above the linked payments.
    struct Bill {
        const char *number;
        // A variant and not a double, so that PUR-6 can store its total as text.
        QVariant grand;
        double paid;
        QList<double> payments;
        bool returned;
    };
    const Bill table[] = {
        {"PUR-1", 1000.0, 400.0, {}, false},          {"PUR-2", 500.0, 0.0, {200.0}, false},
        {"PUR-3", 900.0, 0.0, {100.0, 250.5}, false}, {"PUR-4", 300.0, 0.0, {450.0}, false},
        {"PUR-5", 1180.0, 0.0, {300.0}, true},        {"PUR-6", t("640.25"), 0.0, {40.0}, false},
        {"PUR-7", 800.0, 700.0, {100.0}, true},       {"PUR-8", 0.0, 0.0, {}, true},
    };
    int day = 0;
    for (const Bill &bill : table) {
        const qint64 id = purchaseBill(QString::fromUtf8(bill.number), QVariant(),
                                       QVariant(QStringLiteral("2025-03-%1").arg(++day, 2, 10, QLatin1Char('0'))),
                                       t("Main"), t("ACTIVE"), 0.0, bill.paid);
        // The bill is created with a total of 0 and then given its real one here, which lets the
        // variant from the table be bound as it is, text included.
        execute(*db, QStringLiteral("UPDATE purchase_bills SET grand_total = ? WHERE id = ?"), {bill.grand, id});
        for (const double amount : bill.payments)
            supplierPayment(id, amount);
        if (bill.returned)
            returnNote(QStringLiteral("purchase"), t("Main"), t("2025-03-20"), 11800, 1800, {std::nullopt}, id);
    }
    const QStringList shown = {QStringLiteral("purchase_date"), QStringLiteral("purchase_number"),
                               QStringLiteral("supplier_name"), QStringLiteral("grand_total"),
                               QStringLiteral("payment_mode")};
    QList<QStringList> expected;
    for (const Row &bill : PurchaseBillStore(*db).getPurchaseBills(-1, 0)) {
        QStringList cells;
        for (const QString &key : shown)
            cells << Lenient::toText(bill.value(key));
        // Paid and balance are appended after the five shown columns, so they sit at positions 5
        // and 6. The checks with mid(5) below rely on that layout.
        cells << QString::number(PurchaseReport::purchasePaid(bill), 'f', 2)
              << QString::number(PurchaseReport::purchaseBalance(bill), 'f', 2);
        expected << cells;
    }
    QList<QStringList> read;
    for (const Row &row :
         PurchaseReport::rows(purchases(filter(QStringLiteral("Main"), QStringLiteral("All"))).purchases)) {
        QStringList cells;
        for (const QString &key : shown)
            cells << Lenient::toText(row.value(key));
        cells << QString::number(n(row, "paid"), 'f', 2) << QString::number(n(row, "balance"), 'f', 2);
        read << cells;
    }
    EXPECT_EQ(read, expected);
    // Fatal, because fixed positions are read next. With eight bills and the newest first, PUR-n
    // stands at index 8 - n, so PUR-3 is at 5 and PUR-5 at 3.
    ASSERT_EQ(read.size(), 8);
    // PUR-3 sums its two payments; PUR-5 owes its total less the return and payment.
    EXPECT_EQ(read.at(5).mid(5), (QStringList{QStringLiteral("350.50"), QStringLiteral("549.50")}));
    // 1180 less the return of 118 and the payment of 300 leaves 762.
    EXPECT_EQ(read.at(3).mid(5), (QStringList{QStringLiteral("300.00"), QStringLiteral("762.00")}));

    // The table's whole rows, exports included, hold what the purchase
    // figures read gives each bill, key for key and type for type.
    Rows plain = PurchaseBillStore(*db).getPurchaseBillFiguresWhere(QStringLiteral("1"), {});
    for (Row &bill : plain) {
        // The figures read does not supply these two under the table's names, so they are added
        // here before the keys are compared. A column added to or dropped from the table's rows
        // then fails the test.
        bill.insert(QStringLiteral("paid"), PurchaseReport::purchasePaid(bill));
        bill.insert(QStringLiteral("balance"), PurchaseReport::purchaseBalance(bill));
    }
    const Rows whole = PurchaseReport::rows(purchases(filter(QStringLiteral("Main"), QStringLiteral("All"))).purchases);
    ASSERT_EQ(whole.size(), plain.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(whole.at(i).keys(), plain.at(i).keys()) << i;
        for (auto cell = plain.at(i).cbegin(); cell != plain.at(i).cend(); ++cell) {
            const QVariant value = whole.at(i).value(cell.key());
            // QVariant compares numbers of different types by value, so an integer 5 equals a
            // double 5.0. The type is checked on its own because comparing the values would not
            // notice such a change.
            EXPECT_EQ(value.metaType(), cell.value().metaType()) << i << " " << cell.key().toStdString();
            EXPECT_EQ(value, cell.value()) << i << " " << cell.key().toStdString();
        }
    }
}

TEST_F(ReportTableStoreTest, InventoryIsCompanyWideWithLowStockAtOrBelowMinimum)
{
    struct Product {
        const char *name;
        QVariant stock;
        QVariant minimum;
        bool low;
    };
    // "cable" is in lower case to show that the list is sorted without regard to case. Drive has
    // its stock as text and a minimum that is no number; it is not low, which fits 3 against a
    // minimum of 0.
    const Product products[] = {
        {"cable", 0, 0, true},   {"Adapter", 5, 5, true}, {"Battery", 6, 5, false}, {"Drive", t("3"), t("x"), false},
        {"Eraser", -1, 0, true},
    };
    for (const Product &p : products) {
        insert(*db, QStringLiteral("products"),
               map({{"name", QString::fromUtf8(p.name)},
                    {"stock", p.stock},
                    {"minimum_stock", p.minimum},
                    {"purchase_price", 10.0},
                    {"sale_price", 12.5}}));
        // The rule is tried on the bare values first, so a wrong count from the report further
        // down can be told apart from a wrong rule.
        EXPECT_EQ(InventoryReport::lowStock(map({{"stock", p.stock}, {"minimum_stock", p.minimum}})), p.low) << p.name;
    }
    const InventoryReport report = ReportTableStore(*db).inventory();
    EXPECT_EQ(numbers(report.products, "name"),
              (QStringList{QStringLiteral("Adapter"), QStringLiteral("Battery"), QStringLiteral("cable"),
                           QStringLiteral("Drive"), QStringLiteral("Eraser")}));
    EXPECT_EQ(report.lowStockItems, 3);
    // Negative stock is counted as it stands: the sum is 13 units, giving 130 at cost and 162.50
    // at sale price. Treating Eraser's -1 as 0 would give 140 and 175.
    EXPECT_NEAR(report.stockCostValue, (0 + 5 + 6 + 3 - 1) * 10.0, 0.005);
    EXPECT_NEAR(report.potentialSaleValue, (0 + 5 + 6 + 3 - 1) * 12.5, 0.005);
}

// Needs no database, as these helpers work on a cell or a row alone. Text that is not a JSON
// object, or an object without the product's name, must give an empty string and not an error.
TEST(ReturnLineCellsTest, ProductNameNoteNumberAndTax)
{
    EXPECT_EQ(ReturnLineCells::productName(QStringLiteral("{\"product_name\":\"HDMI Cable\"}")),
              QStringLiteral("HDMI Cable"));
    EXPECT_EQ(ReturnLineCells::productName(QStringLiteral("{\"sku\":\"X\"}")), QString());
    EXPECT_EQ(ReturnLineCells::productName(QStringLiteral("[\"product_name\"]")), QString());
    EXPECT_EQ(ReturnLineCells::productName(QStringLiteral("not json")), QString());
    EXPECT_EQ(ReturnLineCells::productName(QVariant()), QString());
    EXPECT_EQ(ReturnLineCells::noteNumber(map({{"note_number", QStringLiteral("CN-00003")}, {"return_id", 42}})),
              QStringLiteral("CN-00003"));
    // Without a note number the return's id is used to make one, so that the cell is not blank.
    EXPECT_EQ(ReturnLineCells::noteNumber(map({{"return_id", 42}})), QStringLiteral("RET-42"));
    // 900 + 900 + 5 is 1805 paise, shown as 18.05. The three taxes are added together although the
    // third differs in size, so a missing part would be noticed.
    EXPECT_NEAR(ReturnLineCells::taxReversed(map({{"cgst_paise", 900}, {"sgst_paise", 900}, {"igst_paise", 5}})), 18.05,
                1e-9);
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// Shared by the trend tests, which name a row by its period and display branch together. One day
// can hold several branches, so neither part alone is enough to find a row.
class ReportTrendTest : public ReportStoreFixture {
protected:
    TrendReport trend(const ReportFilter &f) { return ReportTableStore(*db).trend(f); }
    // Joins the two parts with a bar in report order, so one list comparison covers the grouping,
    // the branch names and the sorting.
    static QStringList keys(const TrendReport &report)
    {
        QStringList result;
        for (const TrendRow &row : report.rows)
            result << row.period + QLatin1Char('|') + row.branch;
        return result;
    }
    // As with the bill lookup, a missing row is a recorded failure and the test goes on with a
    // default TrendRow, so the figures checked next may fail as well.
    static TrendRow row(const TrendReport &report, const QString &period, const QString &branch)
    {
        for (const TrendRow &found : report.rows) {
            if (found.period == period && found.branch == branch)
                return found;
        }
        ADD_FAILURE() << "no row " << period.toStdString() << "|" << branch.toStdString();
        return {};
    }
};

TEST_F(ReportTrendTest, TheHeadOfficeIsShownAndFilteredUnderTheProfilesTown)
{
    // The head office's bills as they may be stored: its name, the fallback
    // town written by older counters, the profile's own town.
    bill(t("H-1"), t("2025-03-10"), t("Head Office"), t("ACTIVE"), t("NON-GST"), 100.0, 0.0, 100.0);
    // The four amounts double each time, so each combination of bills has its own sum: 700 can
    // only be H-1, H-2 and H-3, and 300 only H-1 and H-2.
    bill(t("H-2"), t("2025-03-10"), t("Kelvanur"), t("ACTIVE"), t("NON-GST"), 200.0, 0.0, 200.0);
    bill(t("H-3"), t("2025-03-10"), t("Thanjavur"), t("ACTIVE"), t("NON-GST"), 400.0, 0.0, 400.0);
    bill(t("S-1"), t("2025-03-10"), t("South"), t("ACTIVE"), t("NON-GST"), 800.0, 0.0, 800.0);
    struct Case {
        const char *branch;
        const char *town;
        QStringList keys;
        // The revenue expected on the head office's row. Zero means that the filter leaves no such
        // row, and the lookup is then skipped because it would report a failure.
        double headOffice;
    };
    const Case cases[] = {
        {"All Branches",
         "Thanjavur",
         {QStringLiteral("2025-03-10|Thanjavur"), QStringLiteral("2025-03-10|South")},
         700},
        {"Head Office", "Thanjavur", {QStringLiteral("2025-03-10|Thanjavur")}, 700},
        {"Kelvanur", "Thanjavur", {QStringLiteral("2025-03-10|Thanjavur")}, 700},
        // No town in the profile: the fallback town, and the profile-town
        // bill is one of another branch.
        {"All Branches",
         "",
         {QStringLiteral("2025-03-10|Thanjavur"), QStringLiteral("2025-03-10|South"),
          QStringLiteral("2025-03-10|Kelvanur")},
         300},
        {"Head Office", "", {QStringLiteral("2025-03-10|Kelvanur")}, 300},
        {"South", "Thanjavur", {QStringLiteral("2025-03-10|South")}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.branch) + " / " + c.town);
        ReportFilter march =
            filter(QString::fromUtf8(c.branch), QStringLiteral("Custom"), QDate(2025, 3, 1), QDate(2025, 3, 31));
        // The town is set on the filter after it is built, and it affects both which bills match
        // and the name their row is shown under.
        march.headOfficeTown = QString::fromUtf8(c.town);
        const TrendReport daily = trend(march);
        // Rows of one day run by branch name from Z to A, hence Thanjavur, South, Kelvanur.
        EXPECT_EQ(keys(daily), c.keys);
        if (c.headOffice > 0) {
            EXPECT_NEAR(row(daily, QStringLiteral("2025-03-10"), HeadOfficePlace::town(march.headOfficeTown)).revenue,
                        c.headOffice, 0.005);
        }
    }
}

TEST_F(ReportTrendTest, DaysOrMonthsByDisplayBranchNewestFirst)
{
    bill(t("A-1"), t("2025-03-10"), t("head office"), t("ACTIVE"), t("GST"), 1180.0, 180.0, 1000.0);
    // The stored GST of 90 on a non-GST bill must not count, so this bill adds its full 500 to
    // revenue. Its time of day must not separate it from A-1, which has the same date.
    bill(t("A-2"), t("2025-03-10T09:30:00.000"), t("Head Office"), t("ACTIVE"), t("NON-GST"), 500.0, 90.0, 500.0);
    bill(t("A-3"), t("2025-03-11"), t(""), t("ACTIVE"), t("NON-GST"), 200.0, 0.0, 200.0);
    // The spaces are trimmed for grouping, so this bill appears under South and not under a second
    // branch of nearly the same name.
    bill(t("A-4"), t("2025-03-11"), t(" South "), t("ACTIVE"), t("NON-GST"), 300.0, 0.0, 300.0);
    bill(t("A-5"), t("2025-03-11"), t("South"), t("CANCELLED"), t("NON-GST"), 900.0, 0.0, 900.0);
    bill(t("A-6"), t("2025-04-02"), t("South"), t("ACTIVE"), t("NON-GST"), 50.0, 0.0, 50.0);
    // Paid on the 5th for February: on the month's first day under "Month"
    // (February is outside March), on the 5th under "Custom".
    payroll(1, t("Main"), t("2025-03"), t("2025-04-05"), t("PAID"), 800.0);
    payroll(2, t("Main"), t("2025-02"), t("2025-03-05"), t("PAID"), 700.0);
    // Nothing in this payment counts as revenue or expense, yet the day still gets a row. The
    // checks on 2025-03-07 below expect that row with zeros.
    loanPayment(t("Main"), t("2025-03-07"), t("ACTIVE"), 1000.0, 0.0);
    // A sale return of 1180 with 180 tax and a known cost of 700.
    returnNote(QStringLiteral("sale"), t("Head Office"), t("2025-03-11"), 118000, 18000, {70000});
    // A purchase return is a stock and supplier matter: none of the trend figures checked for this
    // day may move by its 500.
    returnNote(QStringLiteral("purchase"), t("Head Office"), t("2025-03-11"), 50000, 0, {std::nullopt});

    ReportFilter march =
        filter(QStringLiteral("All Branches"), QStringLiteral("Custom"), QDate(2025, 3, 1), QDate(2025, 3, 31));
    const TrendReport daily = trend(march);
    EXPECT_EQ(keys(daily), (QStringList{QStringLiteral("2025-03-11|South"), QStringLiteral("2025-03-11|Kelvanur"),
                                        QStringLiteral("2025-03-10|Kelvanur"), QStringLiteral("2025-03-07|Main"),
                                        QStringLiteral("2025-03-05|Main")}));
    const TrendRow tenth = row(daily, QStringLiteral("2025-03-10"), QStringLiteral("Kelvanur"));
    EXPECT_NEAR(tenth.revenue, 1500.0, 0.005);
    EXPECT_NEAR(tenth.gst, 180.0, 0.005) << "a non-GST bill adds no GST";
    const TrendRow eleventh = row(daily, QStringLiteral("2025-03-11"), QStringLiteral("Kelvanur"));
    // A-3 has an empty branch and is counted for the head office, which gives 200. The return
    // takes off 1180 - 180 = 1000 on its own date, so the day ends at -800.
    EXPECT_NEAR(eleventh.revenue, 200.0 - 1000.0, 0.005);
    EXPECT_NEAR(eleventh.gst, -180.0, 0.005);
    EXPECT_NEAR(eleventh.cost, -700.0, 0.005);
    const TrendRow loan = row(daily, QStringLiteral("2025-03-07"), QStringLiteral("Main"));
    EXPECT_EQ(loan.revenue, 0.0);
    EXPECT_EQ(loan.expense, 0.0);
    EXPECT_NEAR(row(daily, QStringLiteral("2025-03-05"), QStringLiteral("Main")).expense, 700.0, 0.005);

    // "Month" counts a salary by its month, on the month's first day.
    const TrendReport month = trend(filter(QStringLiteral("All Branches"), QStringLiteral("Month")));
    EXPECT_NEAR(row(month, QStringLiteral("2025-03-01"), QStringLiteral("Main")).expense, 800.0, 0.005);
    // The second salary was paid in March but belongs to February, so its payment day must have no
    // row when salaries go by their month.
    EXPECT_FALSE(keys(month).contains(QStringLiteral("2025-03-05|Main")));

    const TrendReport monthly = trend(filter(QStringLiteral("All Branches"), QStringLiteral("All")));
    // With the period "All" the rows are grouped by month, so the period text has no day. Only the
    // first two keys are checked, which is enough to show the order by month and then by branch.
    EXPECT_EQ(keys(monthly).mid(0, 2), (QStringList{QStringLiteral("2025-04|South"), QStringLiteral("2025-03|South")}));
    EXPECT_NEAR(row(monthly, QStringLiteral("2025-03"), QStringLiteral("Kelvanur")).profit(),
                1500.0 + 200.0 - 1000.0 + 700.0, 0.005);
}

TEST_F(ReportTrendTest, RowsAddUpToTheProfitAndLossTotals)
{
    const qint64 card = jobCard(QStringLiteral("JC-1"), t("SV-1"));
    part(card, 2, 150.0);
    bill(t("SV-1"), t("2025-03-10"), t("Main"), t("ACTIVE"), t("GST"), 1180.0, 180.0, 1000.0);
    const qint64 sale = bill(t("G-2"), t("2025-03-11"), t("South"), t("ACTIVE"), t("GST"), 590.0, 90.0, 500.0);
    movement(sale, t("SALE"), t("SALES_BILL"), -2, 100.0);
    counterBill(QStringLiteral("E-1"), t("2025-03-09"), t("Main"), t("ACTIVE"), 900.0, 120.0);
    developerSale(QStringLiteral("D-1"), t("2025-03-08"), t("ACTIVE"), 5000.0, 0.0);
    expense(t("2025-03-09"), t("Main"), t("Rent"), 3000.0);
    counterExpense(t("2025-03-09"), t("South"), t("Tea"), 40.0);
    payroll(1, t("Main"), t("2025-03"), t("2025-03-31"), t("PAID"), 8000.0);
    // This salary has an empty status instead of PAID. Whichever way it is treated, the trend and
    // the profit and loss must agree on it.
    payroll(2, t("Main"), t("2025-03"), t("2025-03-31"), t(""), 9000.0);
    loanPayment(t("Main"), t("2025-03-07"), t("ACTIVE"), 1000.0, 150.0);
    // The three loan payments carry their dates day-first, plain and with a time. A form that only
    // one of the two reads understood would make the expense totals differ.
    loanPayment(t("South"), t("08/03/2025"), t("ACTIVE"), 1000.0, 45.0);
    loanPayment(t("Main"), t("2025-03-06T18:30:00.000"), t("ACTIVE"), 1000.0, 25.0);
    // No cost is known for this return line, so it cannot reduce the cost of goods. It has to be
    // counted in returnLinesWithoutCost instead, which is compared at the end.
    returnNote(QStringLiteral("sale"), t("South"), t("2025-03-11"), 59000, 9000, {std::nullopt});
    returnNote(QStringLiteral("sale"), t("Main"), t("09/03/2025"), 11800, 1800, {4000});
    for (const QString &branch : {QStringLiteral("All Branches"), QStringLiteral("Main"), QStringLiteral("South")}) {
        for (const QString &period : {QStringLiteral("Month"), QStringLiteral("Year"), QStringLiteral("Week")}) {
            const ReportFilter f = filter(branch, period);
            const ProfitLossFigures pl = ReportStore(*db).profitLoss(f);
            const TrendReport report = trend(f);
            double revenue = 0.0, cost = 0.0, expense = 0.0, profit = 0.0;
            for (const TrendRow &r : report.rows) {
                revenue += r.revenue;
                cost += r.cost;
                expense += r.expense;
                // Profit is summed from each row's own formula and not worked out from the three
                // sums, so an error in TrendRow::profit() shows up against the net profit.
                profit += r.profit();
            }
            const std::string label = (branch + QLatin1Char('/') + period).toStdString();
            // The trend groups by day or month and the profit and loss does not. A row lost
            // through a date or branch that could not be grouped would leave these sums short.
            EXPECT_NEAR(revenue, pl.totalRevenue(), 0.005) << label;
            EXPECT_NEAR(cost, pl.costOfGoods(), 0.005) << label;
            EXPECT_NEAR(expense, pl.operatingExpense(), 0.005) << label;
            EXPECT_NEAR(profit, pl.netProfit(), 0.005) << label;
            EXPECT_EQ(report.returnLinesWithoutCost, pl.returnLinesWithoutCost) << label;
        }
    }
}

} // namespace
} // namespace erp::test
