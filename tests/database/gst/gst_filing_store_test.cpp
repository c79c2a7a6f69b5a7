// The period's rows read in SQL against the whole tables filtered in memory:
// a fixture of odd stored rows must give the same registers, totals, HSN
// rows and issues for every branch and filing period.
#include "database/gst/gst_filing_store.h"
#include "database/reports/report_sql.h"
#include "models/gst/gst_filing_view.h"
#include "support/sales_fixture.h"

namespace erp::test {
namespace {

// Binds the value as text, never as a number or a date, so a fixture row can hold exactly the
// spelling under test, such as " 8471 " or "987.6".
QVariant t(const char *value)
{
    return QVariant(QString::fromUtf8(value));
}

class GstFilingStoreTest : public SalesDatabaseTest {
protected:
    // The date is passed in as a variant and stored as given, so each caller picks the spelling.
    // Leaving out the GSTIN stores NULL. The grand total is fixed at 1180 and does not follow the
    // lines, so register figures cannot be checked against it.
    qint64 bill(const char *number, const QVariant &date, const char *branch, const char *status, const char *type,
                const QVariant &gstin = QVariant())
    {
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", t(number)},
                           {"bill_date", date},
                           {"branch", t(branch)},
                           {"bill_status", t(status)},
                           {"bill_type", t(type)},
                           {"customer_name", t("Ravi")},
                           {"customer_gst", gstin},
                           {"grand_total", 1180.0}}));
    }
    // One tax amount fills both the CGST and SGST columns, so the line's tax is twice the
    // argument: 90.0 gives 180.00. IGST is not set here; rows that need it come from the odd-row
    // helper.
    void line(qint64 billId, const QVariant &hsn, const QVariant &taxable, double rate, const QVariant &cgst)
    {
        insert(*db, QStringLiteral("bill_items"),
               map({{"bill_id", billId},
                    {"product_id", 1},
                    {"product_name", t("Router")},
                    {"hsn_code", hsn},
                    {"quantity", 1},
                    {"taxable_amount", taxable},
                    {"gst_percentage", rate},
                    {"cgst", cgst},
                    {"sgst", cgst},
                    {"total", 1180.0}}));
    }
    // The header's GST total is a variant because one fixture row stores it as the text "18.00".
    // It is independent of the purchase's lines, which are added separately and may be missing.
    qint64 purchase(const char *number, const QVariant &date, const char *branch, const char *status,
                    const QVariant &gstTotal, const QVariant &gstin, const char *invoice)
    {
        return insert(*db, QStringLiteral("purchase_bills"),
                      map({{"purchase_number", t(number)},
                           {"purchase_date", date},
                           {"branch", t(branch)},
                           {"bill_status", t(status)},
                           {"supplier_name", t("Acme")},
                           {"supplier_gstin", gstin},
                           {"supplier_invoice_number", t(invoice)},
                           {"gst_total", gstTotal},
                           {"grand_total", 1180.0}}));
    }
    // The taxable amount is fixed at 1000 and the total follows the tax: 90.0 gives 1000 + 2 × 90
    // = 1180, the grand total that the purchase header carries.
    void purchaseLine(qint64 purchaseId, const QVariant &hsn, double cgst)
    {
        insert(*db, QStringLiteral("purchase_items"),
               map({{"purchase_bill_id", purchaseId},
                    {"product_id", 1},
                    {"product_name", t("Cable")},
                    {"hsn_code", hsn},
                    {"taxable_amount", 1000.0},
                    {"gst_percentage", 18.0},
                    {"cgst", cgst},
                    {"sgst", cgst},
                    {"total", 1000.0 + 2 * cgst}}));
    }

    // Rows that differ in date spelling, branch case, status, type and completeness. The exact
    // April lists in the first test are worked from these rows, so changing one here means
    // reworking those numbers. The odd rows are added on top of these, not instead of them.
    void seed()
    {
        // Goes in first because the bill and purchase lines all name product_id 1.
        insert(*db, QStringLiteral("products"), map({{"name", t("Router")}}));
        // Stored day first and dated the last day of March, so it must stay out of April although
        // its text does not sort like an ISO date.
        const qint64 march = bill("GST-1", t("31-03-2026"), "Head Office", "ACTIVE", "GST", t("33ABCDE1234F1Z5"));
        line(march, t("8471"), 1000.0, 18, 90.0);
        // Half an hour into the first day of April, with the status in lower case and spaces round
        // the type. It must still count as an active GST bill of the month.
        const qint64 midnight = bill("gst-2", t("2026-04-01T00:30"), "Head Office", "active", " gst ", t("bad"));
        line(midnight, t(" 8471 "), t("987.6"), 18, 88.9);
        // No HSN code and no tax: a row for the HSN summary and for the zero-tax count, and 100
        // more on the bill's taxable value.
        line(midnight, QVariant(), 100.0, 0, 0.0);
        // Its number differs from the bill above only in case and spacing, and it is cancelled.
        // The bill itself is still read for the period, while its line is not.
        const qint64 cancelled = bill("GST - 2", t("2026-04-02"), "Head Office", "Cancelled", "GST");
        line(cancelled, t("8471"), 500.0, 18, 45.0);
        // Dated inside April, so only its type can keep it out of the rows that are read.
        const qint64 plain = bill("BILL-1", t("2026-04-03"), "Head Office", "ACTIVE", "NON-GST");
        line(plain, t("9999"), 500.0, 0, 0.0);
        // The only bill of the other branch, with a space instead of "T" before the time and an
        // empty HSN code rather than a NULL one.
        const qint64 north = bill("GST-3", t("2026-04-15 10:00:00"), "North", "ACTIVE", "GST");
        line(north, t(""), 200.0, 5, 5.0);
        // A bill without lines, with the branch in lower case, in a later month than the base
        // filter's.
        bill("GST-4", t("2026-05-20"), "head office", "ACTIVE", "GST");
        // A date that cannot be read at all. Both ways of loading must treat it alike in every
        // period, "All" included.
        const qint64 unreadable = bill("GST-5", t("someday"), "Head Office", "ACTIVE", "GST");
        line(unreadable, t("8517"), 100.0, 18, 9.0);

        const qint64 p1 =
            purchase("PUR-1", t("2026-04-05"), "Head Office", "ACTIVE", 180.0, t("33ABCDE1234F1Z5"), "A1");
        purchaseLine(p1, t("8544"), 90.0);
        // Day first again: 5 April, as the April register expects. The total is text and the
        // supplier has no GSTIN, which turns the credit into one to review.
        const qint64 p2 = purchase("PUR-2", t("05-04-2026"), "North", "ACTIVE", t("18.00"), QVariant(), "A2");
        purchaseLine(p2, QVariant(), 9.0);
        const qint64 p3 = purchase("PUR-3", t("2026-04-06"), "Head Office", "CANCELLED", 180.0, QVariant(), "A3");
        purchaseLine(p3, t("8544"), 90.0);
        purchase("PUR-4", t("2026-06-30"), "Head Office", "ACTIVE", 0.0, QVariant(), "A4");
    }

    // Stored values a typed read could get wrong: dates inside the period's
    // text range that are not plain dates, amounts and rates stored as text
    // (readable or not, even "inf") or as integers, codes stored as numbers, blank names,
    // lower-case GSTINs and invoice numbers with white space.
    void seedOddRows()
    {
        // Like the plain bill helper, but with a blank customer name and a grand total of any
        // stored type, so it can be text, an integer or unreadable.
        const auto oddBill = [this](const char *number, const char *date, const QVariant &gstin,
                                    const QVariant &total) {
            return insert(*db, QStringLiteral("bills"),
                          map({{"bill_number", t(number)},
                               {"bill_date", t(date)},
                               {"branch", t("Head Office")},
                               {"bill_status", t("ACTIVE")},
                               {"bill_type", t("GST")},
                               {"customer_name", t("")},
                               {"customer_gst", gstin},
                               {"grand_total", total}}));
        };
        // Every amount is a variant so that text, integers and reals can be mixed in one row.
        // Quantity is stored as the text "1.5" and the total as text with spaces round it, for
        // each line made here.
        const auto oddLine = [this](qint64 billId, const QVariant &name, const QVariant &hsn, const QVariant &taxable,
                                    const QVariant &rate, const QVariant &cgst, const QVariant &igst) {
            insert(*db, QStringLiteral("bill_items"),
                   map({{"bill_id", billId},
                        {"product_id", 1},
                        {"product_name", name},
                        {"hsn_code", hsn},
                        {"quantity", t("1.5")},
                        {"taxable_amount", taxable},
                        {"gst_percentage", rate},
                        {"cgst", cgst},
                        {"sgst", cgst},
                        {"igst", igst},
                        {"total", t(" 1180.50 ")}}));
        };
        // April has no 31st, yet as text this sorts between the month's first day and 1 May, so a
        // plain range on the column would let it through.
        const qint64 impossible = oddBill("GST-6", "2026-04-31", t("33abcde1234f1z5 "), t("987.6"));
        // An integer HSN code, a taxable amount with spaces round it and an unreadable CGST, all
        // in one line.
        oddLine(impossible, t(""), 8471, t(" 1000 "), t("18"), t("abc"), 5);
        // Hour 24 is the end of a day, so the way it is parsed decides which day it belongs to.
        // The GSTIN has white space inside it, not just at its ends.
        const qint64 midnight = oddBill("GST-7", "2026-04-10T24:00", t("33ABCDE1234F1Z	5"), 1180);
        oddLine(midnight, t("Switch"), 8471.5, 500, 12, 30, 0);
        // The leading space makes this date sort before every date that starts with a digit, so a
        // text range from 2026-04-01 would miss it. The number resembles GST-7 but for case and
        // separator.
        const qint64 blank = oddBill("gst 7", " 2026-04-12", QVariant(), t("abc"));
        oddLine(blank, t("Switch"), t("  "), 100, t("x"), 0, t("9"));
        // A time with six decimals of a second. This bill gets three lines in all, the last of
        // them much later, and its sum is checked by hand in the test.
        const qint64 micro = oddBill("GST-9", "2026-04-20T10:00:00.123456", t("BAD"), 0);
        oddLine(micro, t("Cable"), t("8544"), 100, 18, 9, 0);
        // Differs from the line before by less than half a paisa: 100.004 and 18.004 both show as
        // 100.00 and 18.00, so any difference in how rates are grouped would appear in the HSN
        // rows.
        oddLine(micro, t("Cable"), t("8544"), 100.004, 18.004, 9, 0);
        const qint64 zone = oddBill("GST-10", "2026-04-21T10:00Z", QVariant(), 0);
        oddLine(zone, t("Cable"), t("8544"), 100, 18, 9, 0);
        // Text SQLite keeps as text but the lenient reading takes as a number.
        const qint64 infinite = oddBill("GST-11", "2026-05-21", QVariant(), 0);
        // Dated in May, so the infinite amount stays out of the April figures that are worked by
        // hand and is met only by the wider periods.
        oddLine(infinite, t("Cable"), t("8544"), 100, 18, 9, t("inf"));
        // Types other than the two the program writes, and a line added to
        // an older bill after the lines of later ones.
        const auto typed = [this](const char *number, const char *type) {
            // Sets no customer name or GSTIN, so those columns are left to their defaults and the
            // GST bill checked by hand is expected as B2C.
            return insert(*db, QStringLiteral("bills"),
                          map({{"bill_number", t(number)},
                               {"bill_date", t("2026-04-22")},
                               {"branch", t("Head Office")},
                               {"bill_status", t("ACTIVE")},
                               {"bill_type", t(type)},
                               {"grand_total", 100.0}}));
        };
        oddLine(typed("GST-12", "Gst"), t("Modem"), t("8517"), 100, 18, 9, 0);
        // The leading space must not turn this into a GST bill: the test expects no number
        // starting with "BILL-" in the month's sales.
        oddLine(typed("BILL-2", " NON-GST"), t("Modem"), t("8517"), 100, 18, 9, 0);
        oddLine(typed("BILL-3", "non-gst"), t("Modem"), t("8517"), 100, 18, 9, 0);
        oddLine(typed("GST-13", "GST\t"), t("Modem"), t("8517"), 100, 18, 9, 0);
        // Has a higher id than the lines of later bills, so reading lines by id does not give them
        // bill by bill. Its 50 and 2 × 4.5 complete GST-9.
        oddLine(micro, t("Late cable"), t("8544"), 50, 18, 4.5, 0);

        // Once case and white space are evened out, the GSTIN and invoice number equal those of
        // PUR-1, which makes the pair a duplicate. The header's "18.00" disagrees on purpose with
        // the 180 on the line.
        const qint64 purchase = insert(*db, QStringLiteral("purchase_bills"),
                                       map({{"purchase_number", t("PUR-5")},
                                            {"purchase_date", t("2026-04-08T09:15:00Z")},
                                            {"branch", t("Head Office")},
                                            {"bill_status", t("ACTIVE")},
                                            {"supplier_name", t("Acme")},
                                            {"supplier_gstin", t("33abcde1234f1z5")},
                                            {"supplier_invoice_number", t(" a 1 ")},
                                            {"gst_total", t("18.00")},
                                            {"grand_total", t("1180")}}));
        // HSN code is left out, the name is blank and the total unreadable. CGST is text and SGST
        // an integer, and the two must still add up to 180.
        insert(*db, QStringLiteral("purchase_items"),
               map({{"purchase_bill_id", purchase},
                    {"product_id", 1},
                    {"product_name", t("")},
                    {"taxable_amount", t("1000")},
                    {"gst_percentage", t("18")},
                    {"cgst", t("90")},
                    {"sgst", 90},
                    {"total", t("junk")}}));
    }

    // Whole tables, as a load without SQL filters would hold them.
    std::shared_ptr<GstFilingData> whole()
    {
        // The sort orders matter, since the figures are compared as ordered lists. The version
        // given here is arbitrary: it is not among the figures compared.
        return std::make_shared<GstFilingData>(GstFilingData::fromRows(
            1, db->rawQuery(QStringLiteral("SELECT * FROM bills ORDER BY bill_date DESC, id DESC")),
            db->rawQuery(QStringLiteral("SELECT * FROM bill_items ORDER BY id")),
            db->rawQuery(QStringLiteral("SELECT * FROM purchase_bills ORDER BY purchase_date DESC, id DESC")),
            db->rawQuery(QStringLiteral("SELECT * FROM purchase_items ORDER BY id"))));
    }
};

// What one view shows, turned into text at two decimals. Equality is therefore exact and also
// works for an infinite amount, and the order of rows counts as much as their content.
struct Figures {
    QStringList sales;
    QStringList purchases;
    QStringList hsn;
    QStringList issues;
    qsizetype cancelled = 0;
    qsizetype zeroTax = 0;
    QString totals;
    // Compares every member, so a field added later joins the comparison by itself; it has to be
    // filled in and printed by hand, though.
    bool operator==(const Figures &) const = default;
};

// The view applies the filter itself, which is how whole tables come down to one period in memory.
// A new cache for each call keeps results of one data set from answering for another. The 2B data
// is empty.
Figures figuresOf(std::shared_ptr<const GstFilingData> data, const GstFilingFilter &filter)
{
    GstReportCache cache;
    GstFilingView view(cache);
    view.setInputs(std::move(data), std::make_shared<GstTwoBData>(), filter);
    Figures figures;
    for (const GstSaleEntry &row : view.salesRegister())
        figures.sales << QStringLiteral("%1 %2 %3 %4")
                             .arg(row.bill.billNumber.toString(), row.supplyClass,
                                  GstFilingRules::fixed2(row.totals.taxable), GstFilingRules::fixed2(row.totals.gst));
    for (const GstPurchaseEntry &row : view.purchaseRegister())
        figures.purchases << QStringLiteral("%1 %2 %3")
                                 .arg(row.purchase.purchaseNumber.toString(), row.itcStatus,
                                      GstFilingRules::fixed2(row.potentialItc));
    for (const GstHsnRow &row : view.hsnRows())
        figures.hsn << row.hsnCode + QLatin1Char(' ') + GstFilingRules::fixed2(row.taxableAmount) + QLatin1Char(' ') +
                           GstFilingRules::fixed2(row.gstPercentage) + QLatin1Char(' ') +
                           GstFilingRules::fixed2(row.quantity) + QLatin1Char(' ') + GstFilingRules::fixed2(row.total);
    for (const GstIssue &issue : view.validationIssues())
        figures.issues << issue.type + QLatin1Char(' ') + issue.reference + QLatin1Char(' ') + issue.message;
    // Only the counts of cancelled bills and zero-tax items are compared, not which rows they are.
    figures.cancelled = view.cancelledPeriodBills().size();
    figures.zeroTax = view.zeroTaxItems().size();
    const GstTaxTotals totals = view.salesTaxTotals();
    figures.totals = GstFilingRules::fixed2(totals.taxable) + QLatin1Char('/') + GstFilingRules::fixed2(totals.gst);
    return figures;
}

// GoogleTest finds this by its name and its place in the namespace of Figures, and uses it when a
// comparison fails. Without it the message would show raw bytes.
void PrintTo(const Figures &figures, std::ostream *out)
{
    *out << "sales[" << figures.sales.join(QStringLiteral("; ")).toStdString() << "] purchases["
         << figures.purchases.join(QStringLiteral("; ")).toStdString() << "] hsn["
         << figures.hsn.join(QStringLiteral("; ")).toStdString() << "] issues["
         << figures.issues.join(QStringLiteral("; ")).toStdString() << "] cancelled " << figures.cancelled << " zero "
         << figures.zeroTax << " totals " << figures.totals.toStdString();
}

TEST_F(GstFilingStoreTest, PeriodRowsGiveWhatTheWholeTablesGive)
{
    seed();
    const std::shared_ptr<GstFilingData> tables = whole();
    GstFilingFilter base =
        GstFilingFilter::startingOn(QDate(2026, 4, 10), QStringLiteral("All Branches"), QStringLiteral("Head Office"));
    QList<GstFilingFilter> filters;
    // Four branches by four periods give 16 filters, and the three added below make 19. The
    // lower-case "head office" checks that SQL and memory agree on case.
    for (const char *branch : {"All Branches", "Head Office", "North", "head office"}) {
        for (const char *period : {"Month", "Quarter", "Custom", "All"}) {
            GstFilingFilter filter = base;
            filter.branch = QString::fromUtf8(branch);
            filter.period = QString::fromUtf8(period);
            filters << filter;
        }
    }
    GstFilingFilter march = base;
    march.month = 3;
    filters << march;
    GstFilingFilter firstQuarter = base;
    firstQuarter.period = QStringLiteral("Quarter");
    firstQuarter.quarter = 1;
    filters << firstQuarter;
    GstFilingFilter oneDay = base;
    oneDay.period = QStringLiteral("Custom");
    // Both ends are the same day. The bill stored as "2026-04-01T00:30" sorts after the bare text
    // "2026-04-01", so an upper bound compared as plain text would lose it.
    oneDay.customFrom = oneDay.customTo = QDate(2026, 4, 1);
    filters << oneDay;

    for (const GstFilingFilter &filter : filters) {
        const GstFilingData read = GstFilingStore(*db).load(filter, 7);
        // The version passed to the load must come back unchanged on the data.
        EXPECT_EQ(read.version, 7u);
        EXPECT_EQ(figuresOf(std::make_shared<GstFilingData>(read), filter), figuresOf(tables, filter))
            << GstFilingFilterRules::label(filter).toStdString();
    }

    // The reads hold the period only.
    const GstFilingData april = GstFilingStore(*db).load(base, 1);
    QStringList numbers;
    for (const GstBill &row : april.bills)
        numbers << row.billNumber.toString();
    // Newest first, with the cancelled bill kept. Left out are GST-1 (March), BILL-1 (not a GST
    // bill), GST-4 (May) and GST-5 (unreadable date).
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("GST-3"), QStringLiteral("GST - 2"), QStringLiteral("gst-2")}));
    // Two lines of gst-2 and one of GST-3.
    EXPECT_EQ(april.billItems.size(), 3); // the cancelled bill's line is not read
    // For gst-2, 987.6 + 100 = 1087.60 taxable and 2 × 88.9 = 177.80 tax. Its GSTIN "bad" still
    // makes it B2B; validity is a matter for the issues. The cancelled bill is not in the
    // register.
    EXPECT_EQ(figuresOf(std::make_shared<GstFilingData>(april), base).sales,
              (QStringList{QStringLiteral("GST-3 B2C 200.00 10.00"), QStringLiteral("gst-2 B2B 1087.60 177.80")}));
    // PUR-1 claims 2 × 90 = 180.00. PUR-2 has 18.00 of tax on its line but no GSTIN, so its credit
    // stays at 0.00 until reviewed.
    EXPECT_EQ(figuresOf(std::make_shared<GstFilingData>(april), base).purchases,
              (QStringList{QStringLiteral("PUR-1 Potential ITC 180.00"), QStringLiteral("PUR-2 Review GSTIN 0.00")}));
}

TEST_F(GstFilingStoreTest, OddStoredValuesGiveWhatTheirRowMapsGive)
{
    seed();
    seedOddRows();
    const std::shared_ptr<GstFilingData> tables = whole();
    const GstFilingFilter april =
        GstFilingFilter::startingOn(QDate(2026, 4, 10), QStringLiteral("All Branches"), QStringLiteral("Head Office"));
    for (const char *period : {"Month", "Quarter", "Custom", "All"}) {
        GstFilingFilter filter = april;
        filter.period = QString::fromUtf8(period);
        const GstFilingData read = GstFilingStore(*db).load(filter, 3);
        EXPECT_EQ(figuresOf(std::make_shared<GstFilingData>(read), filter), figuresOf(tables, filter)) << period;
    }
    // The odd rows that read as April dates are in the month, so the
    // comparison above covers them.
    const Figures month = figuresOf(std::make_shared<GstFilingData>(GstFilingStore(*db).load(april, 4)), april);
    // The three lines give 100 + 100.004 + 50 = 250.004, shown as 250.00, and 18 + 18 + 9 = 45.00
    // tax. A lost late line would leave 200.00 and 36.00.
    EXPECT_TRUE(month.sales.contains(QStringLiteral("GST-9 B2B 250.00 45.00"))) << month.sales.join(u'|').toStdString();
    EXPECT_TRUE(month.sales.contains(QStringLiteral("GST-12 B2C 100.00 18.00")))
        << month.sales.join(u'|').toStdString();
    // Joined into one text, so that a single search rules out BILL-1, BILL-2 and BILL-3 together.
    EXPECT_FALSE(month.sales.join(u'|').contains(QStringLiteral("BILL-"))) << month.sales.join(u'|').toStdString();
    // 180.00 is the sum of the line's text and integer taxes; the header's "18.00" is not what
    // counts.
    EXPECT_TRUE(month.purchases.contains(QStringLiteral("PUR-5 Potential ITC 180.00")))
        << month.purchases.join(u'|').toStdString();
    // PUR-1 and PUR-5 are the two bills, reported under the evened-out GSTIN and invoice number
    // and not under either stored spelling.
    EXPECT_TRUE(
        month.issues.contains(QStringLiteral("Duplicate supplier invoice 33ABCDE1234F1Z5 / A1 2 active purchase "
                                             "bills use this GSTIN/invoice combination.")))
        << month.issues.join(u'|').toStdString();
}

TEST_F(GstFilingStoreTest, AMonthsIrregularPurchaseDatesAreFoundByIndexNotByScanningEveryPurchase)
{
    ReportSql::install(*db);
    GstFilingFilter filter = GstFilingFilter::startingOn(QDate(2026, 4, 10), QStringLiteral("North"), QString());
    // The condition that picks out purchase dates not stored in the regular form. It is built from
    // the same filter the store takes, changed into a report filter.
    const ReportClause irregular =
        ReportSql::irregularDate(GstFilingFilterRules::asReportFilter(filter), QStringLiteral("purchase_date"));
    QStringList plan;
    // EXPLAIN QUERY PLAN lists the steps SQLite would take without running the query, so the empty
    // table does not matter. Each step's "detail" text names the index it uses.
    for (const QVariantMap &step : db->rawQuery(
             QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM purchase_bills WHERE ") + irregular.sql, irregular.args))
        plan << step.value(QStringLiteral("detail")).toString();
    EXPECT_TRUE(plan.join(QStringLiteral("; ")).contains(QStringLiteral("idx_purchase_bills_irregular_date")))
        << plan.join(QStringLiteral("; ")).toStdString();
}

} // namespace
} // namespace erp::test
