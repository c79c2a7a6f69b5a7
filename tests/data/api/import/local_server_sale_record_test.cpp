/*
 * Checks how a local sale, its lines and its receipts become the JSON record sent to the server.
 * The small rules come first (bounds on money and rates, the GST split), then whole records from
 * build, which has to apply them, and finally how the customer and the branch are chosen. Rows are
 * made by hand with two helpers, so a test can tell a missing column from one stored as zero. Only
 * the branch test needs the database fixture.
 */
#include "data/api/import/local_server_sale_record.h"

#include "data/api/ostrel_server_session.h"
#include "models/customers/customer.h"
#include "utils/json_writer.h"

#include "import_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace erp::test {
namespace {

using R = LocalServerSaleRecord;
using json = nlohmann::ordered_json;

// A GST bill whose stored amounts are all zero, so header figures must come from the lines unless
// a test supplies its own. Entries in more replace the defaults with the same key.
Row gstBill(const QVariantMap &more = {})
{
    Row bill{{QStringLiteral("id"), 5},
             {QStringLiteral("bill_type"), QStringLiteral("GST")},
             {QStringLiteral("taxable_amount"), 0.0},
             {QStringLiteral("gst_total"), 0.0},
             {QStringLiteral("cgst"), 0.0},
             {QStringLiteral("sgst"), 0.0},
             {QStringLiteral("igst"), 0.0}};
    for (auto it = more.begin(); it != more.end(); ++it) {
        bill.insert(it.key(), it.value());
    }
    return bill;
}

// Sets only quantity, rate and GST percentage. The stored amounts stay absent unless given in
// more, which the tests on missing figures rely on.
Row line(const QVariant &quantity, const QVariant &rate, const QVariant &gst, const QVariantMap &more = {})
{
    Row item{{QStringLiteral("quantity"), quantity},
             {QStringLiteral("rate"), rate},
             {QStringLiteral("gst_percentage"), gst}};
    for (auto it = more.begin(); it != more.end(); ++it) {
        item.insert(it.key(), it.value());
    }
    return item;
}

TEST(SaleImportRecordRules, MoneyAndRateBounds)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        double fallback;
        double money;
    };
    // Valid money runs from 0 to 999999999.99 and is rounded to two decimals. Anything else uses
    // the fallback, itself checked and rounded: -1 with 7.005 gives 7.01, while -1 with -2 gives
    // 0. A value of 0 is valid, so the fallback 9 is ignored.
    for (const Case &c :
         {Case{12.345, 0, 12.35}, Case{-0.01, 0, 0}, Case{999999999.99, 0, 999999999.99}, Case{1000000000.0, 0, 0},
          Case{inf, 0, 0}, Case{-1, 7.005, 7.01}, Case{-1, -2, 0}, Case{0, 9, 0}}) {
        EXPECT_DOUBLE_EQ(R::_serverSyncMoney(c.value, c.fallback), c.money) << c.value << " / " << c.fallback;
    }
    struct Rate {
        double percent;
        double sent;
    };
    // Rates from 0 to 100 inclusive are kept, rounded to two decimals. A rate outside that range
    // becomes 0 and is not clamped, so 150 does not turn into 100.
    for (const Rate &c : {Rate{18.456, 18.46}, Rate{150, 0}, Rate{-3, 0}, Rate{100, 100}, Rate{inf, 0}}) {
        EXPECT_DOUBLE_EQ(R::_serverSyncGstPercent(c.percent), c.sent) << c.percent;
    }
}

// In the header, a stored zero on a GST bill counts as not filled in and is computed from the
// lines. The per-line amounts tested further down treat zero as a real value.
TEST(SaleImportRecordRules, GstHeaderIsNormalised)
{
    struct Case {
        const char *name;
        Row bill;
        double taxable, cgst, sgst, igst, total;
    };
    // Rates include GST: 1180 at 18% is 1180 / 1.18 = 1000 taxable and 180 tax, or 90 each for
    // CGST and SGST.
    const Rows oneLine{line(1, 1180.0, 18)};
    // In the fourth case the total of 180 comes from the line and the stored CGST of 91 stands, so
    // SGST takes the remaining 89. In the last case the line is ignored: the negative and the
    // non-numeric amounts become 0 and 50.004 rounds to 50.
    const QList<Case> cases = {
        {"zero stored header computed from the line", gstBill(), 1000, 90, 90, 0, 180},
        {"stored cgst with zero sgst takes the rest",
         gstBill({{QStringLiteral("taxable_amount"), 1000.0},
                  {QStringLiteral("gst_total"), 180.0},
                  {QStringLiteral("cgst"), 90.0}}),
         1000, 90, 90, 0, 180},
        {"IGST with zero stored igst", gstBill({{QStringLiteral("gst_type"), QStringLiteral("igst")}}), 1000, 0, 0, 180,
         180},
        {"positive stored values win",
         gstBill({{QStringLiteral("taxable_amount"), 999.0}, {QStringLiteral("cgst"), 91.0}}), 999, 91, 89, 0, 180},
        {"non-GST sends its own columns, bounded",
         Row{{QStringLiteral("bill_type"), QStringLiteral("NON-GST")},
             {QStringLiteral("cgst"), -5.0},
             {QStringLiteral("taxable_amount"), 50.004},
             {QStringLiteral("gst_total"), QStringLiteral("x")}},
         50, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const R::GstHeader header = R::_normalizedServerSaleGstHeader(c.bill, oneLine);
        EXPECT_DOUBLE_EQ(header.taxableAmount, c.taxable) << c.name;
        EXPECT_DOUBLE_EQ(header.cgst, c.cgst) << c.name;
        EXPECT_DOUBLE_EQ(header.sgst, c.sgst) << c.name;
        EXPECT_DOUBLE_EQ(header.igst, c.igst) << c.name;
        EXPECT_DOUBLE_EQ(header.gstTotal, c.total) << c.name;
    }
}

TEST(SaleImportRecordRules, LinesAreBoundedAndSplit)
{
    // Maps local product 3 to server product 300. A line without a mapped product is still sent,
    // with a null server id.
    const QHash<qint64, qint64> products{{3, 300}};
    const Rows items{
        line(0, 100.0, 18, {{QStringLiteral("product_id"), 3}}), line(-4, 10.0, 150),
        line(2000000, 1.0, 18.456, {{QStringLiteral("taxable_amount"), -1.0}}),
        line(2, 59.0, 18,
             {{QStringLiteral("taxable_amount"), 0.0}, {QStringLiteral("cgst"), 0.0}, {QStringLiteral("total"), 0.0}})};
    const json record =
        R::build(gstBill(), items, {}, QStringLiteral("Head Office"), 11, products, QStringLiteral("GST-1"));
    const json &lines = record["items"];
    // Stops the test here on a wrong count, since the checks below index four lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["server_product_id"], 300);
    EXPECT_TRUE(lines[1]["server_product_id"].is_null());
    // Quantities are held between 1 and 1000000, so 0 and -4 both become 1 and 2000000 is cut to
    // the upper limit.
    EXPECT_EQ(lines[0]["quantity"], 1);
    EXPECT_EQ(lines[1]["quantity"], 1);
    EXPECT_EQ(lines[2]["quantity"], 1000000);
    EXPECT_DOUBLE_EQ(lines[1]["gst_percentage"].get<double>(), 0.0);
    // The rounded rate and the capped quantity feed the computed taxable amount checked below:
    // 1000000 × 1 / 1.1846 = 844166.81.
    EXPECT_DOUBLE_EQ(lines[2]["gst_percentage"].get<double>(), 18.46);
    // A missing stored figure reads 0, which is valid money and wins.
    EXPECT_DOUBLE_EQ(lines[0]["taxable_amount"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(lines[0]["total"].get<double>(), 0.0);
    // An invalid stored taxable falls back to the computed one.
    EXPECT_DOUBLE_EQ(lines[2]["taxable_amount"].get<double>(), 844166.81);
    EXPECT_DOUBLE_EQ(lines[2]["igst"].get<double>(), 0.0);
    // Stored zeros stand even though 2 × 59 at 18% would compute to 9 CGST and a total of 118.
    EXPECT_DOUBLE_EQ(lines[3]["cgst"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(lines[3]["total"].get<double>(), 0.0);
}

// Pins key order, number format and defaults together. The sync token is a hash of the written
// bytes, so even a reordered key or 18 in place of 18.0 would change it.
TEST(SaleImportRecordRules, WholeRecordIsWrittenByteForByte)
{
    // Leaves out the payment mode, payment status, bill status and GST type to show their
    // defaults. The customer name is absent from the expected record, which identifies the
    // customer by server id alone.
    Row bill = gstBill({{QStringLiteral("id"), 42},
                        {QStringLiteral("bill_date"), QStringLiteral("2026-04-05")},
                        {QStringLiteral("subtotal"), 1180.0},
                        {QStringLiteral("discount"), 0},
                        {QStringLiteral("gst_percentage"), 18},
                        {QStringLiteral("grand_total"), 1180.0},
                        {QStringLiteral("received_amount"), 500.5},
                        {QStringLiteral("balance_amount"), 679.5},
                        {QStringLiteral("financial_year"), QStringLiteral("2026-27")},
                        {QStringLiteral("service_job_card_id"), 17},
                        {QStringLiteral("customer_name"), QStringLiteral("Ravi \"R\" Kumar")}});
    const Rows items{line(1, 1180.0, 18,
                          {{QStringLiteral("product_name"), QStringLiteral("Cam")},
                           {QStringLiteral("taxable_amount"), 1000.0},
                           {QStringLiteral("cgst"), 90.0},
                           {QStringLiteral("sgst"), 90.0},
                           {QStringLiteral("igst"), 0.0},
                           {QStringLiteral("total"), 1180.0}})};
    // The empty reference number makes the receipt number REC-00001 stand in for it. The receipt
    // has no branch or financial year: the branch comes from the argument to build, while the year
    // is sent empty rather than copied from the bill.
    const Rows receipts{Row{{QStringLiteral("payment_date"), QStringLiteral("2026-04-05")},
                            {QStringLiteral("amount"), 500.5},
                            {QStringLiteral("receipt_number"), QStringLiteral("REC-00001")},
                            {QStringLiteral("reference_number"), QString()}}};
    const json record = R::build(bill, items, receipts, QStringLiteral("Main"), 9, {}, QStringLiteral("GST-00042"));
    EXPECT_EQ(JsonWriter::write(record),
              QByteArrayLiteral(
                  R"({"source_key":"local-sale-42","local_id":42,"bill_number":"GST-00042","customer_id":9,)"
                  R"("bill_type":"GST","branch":"Main","bill_date":"2026-04-05","subtotal":1180.0,"discount":0.0,)"
                  R"("gst_type":"CGST + SGST","gst_percentage":18.0,"taxable_amount":1000.0,"cgst":90.0,)"
                  R"("sgst":90.0,"igst":0.0,"gst_total":180.0,"grand_total":1180.0,"advance_paid":0.0,)"
                  R"("received_amount":500.5,"balance_amount":679.5,"payment_mode":"Cash",)"
                  R"("payment_status":"Unpaid","payment_date":null,"financial_year":"2026-27",)"
                  R"("bill_status":"ACTIVE","service_source_key":"local-job-17","items":[{"server_product_id":null,)"
                  R"("product_name":"Cam","hsn_code":"","quantity":1,"rate":1180.0,"taxable_amount":1000.0,)"
                  R"("gst_percentage":18.0,"cgst":90.0,"sgst":90.0,"igst":0.0,"total":1180.0}],)"
                  R"("payments":[{"payment_date":"2026-04-05","branch":"Main","financial_year":"",)"
                  R"("amount":500.5,"payment_mode":"Cash","reference_number":"REC-00001","notes":""}]})"));
    // 32-bit FNV-1a of the written bytes, computed outside the program.
    EXPECT_EQ(R::_stableSyncPayloadToken(json::object()), QStringLiteral("5465b825"));
    // The hashed text is the compact {"a":1}, and the token is its hash as eight lower-case hex
    // digits.
    EXPECT_EQ(R::_stableSyncPayloadToken(json{{"a", 1}}), QStringLiteral("8b9e4511"));
}

TEST(SaleImportRecordRules, ServerCustomerOfADocument)
{
    const auto customer = [](qint64 id, const QString &name, const QString &mobile) {
        Customer c;
        c.id = id;
        c.name = name;
        c.mobile = mobile;
        return c;
    };
    // Customers 1 and 2 share a mobile and a name in different spellings, but both map to server
    // id 100, so they do not conflict. The two named Anu map to different server ids, which makes
    // that name ambiguous. Customer 5 is left out of the id map.
    const QList<Customer> customers{customer(1, QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210")),
                                    customer(2, QStringLiteral("Ravi  kumar"), QStringLiteral("+91 98765 43210")),
                                    customer(3, QStringLiteral("Anu"), QStringLiteral("9000000001")),
                                    customer(4, QStringLiteral("Anu"), QStringLiteral("9000000002")),
                                    customer(5, QStringLiteral("Unmapped"), QStringLiteral("9111111111"))};
    const R::CustomerIndex index = R::indexCustomers({{1, 100}, {2, 100}, {3, 301}, {4, 302}}, customers);
    struct Case {
        qint64 localId;
        QString mobile;
        QString name;
        std::optional<qint64> expected;
    };
    // A mapped local id decides first, then the mobile, then the name. The unknown 9000000009
    // therefore falls through to " ravi   KUMAR ", which matches after case and spacing are evened
    // out. An ambiguous name, an unmapped customer or empty input gives no id.
    const QList<Case> cases = {
        {3, {}, {}, 301},
        {0, QStringLiteral("0091 98765 43210"), {}, 100},
        {0, QStringLiteral("9000000009"), QStringLiteral(" ravi   KUMAR "), 100},
        {0, {}, QStringLiteral("Anu"), std::nullopt},
        {0, QStringLiteral("9111111111"), QStringLiteral("Unmapped"), std::nullopt},
        {0, {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(R::_transactionCustomerServerId(index, c.localId, c.mobile, c.name), c.expected)
            << c.mobile.toStdString() << " " << c.name.toStdString();
    }
}

// A suite of its own, because GoogleTest does not allow TEST and TEST_F to share a suite name.
class SaleImportBranch : public ImportTest {};

TEST_F(SaleImportBranch, ScopeThenActiveBranchThenHeadOffice)
{
    // Removes any branch rows already present, so that the first check reaches the built-in "Head
    // Office" fallback. The scope "All Branches" names no single branch and is passed over.
    execute(db(), QStringLiteral("DELETE FROM company_branches"));
    session.user.branchScope = QStringLiteral("All Branches");
    EXPECT_EQ(R::_defaultSyncBranch(db(), session), QStringLiteral("Head Office"));
    insert(db(), QStringLiteral("company_branches"),
           {{QStringLiteral("branch_name"), QStringLiteral("Town")},
            {QStringLiteral("is_active"), 1},
            {QStringLiteral("is_head_office"), 0}});
    // An inactive head office must not win over an active ordinary branch, so Town is expected
    // next.
    insert(db(), QStringLiteral("company_branches"),
           {{QStringLiteral("branch_name"), QStringLiteral("Closed HQ")},
            {QStringLiteral("is_active"), 0},
            {QStringLiteral("is_head_office"), 1}});
    EXPECT_EQ(R::_defaultSyncBranch(db(), session), QStringLiteral("Town"));
    // A specific scope is trimmed and takes precedence over the table, even though no row named
    // North exists there.
    session.user.branchScope = QStringLiteral(" North ");
    EXPECT_EQ(R::_defaultSyncBranch(db(), session), QStringLiteral("North"));
}

} // namespace
} // namespace erp::test
