/*
 * Checks how typed sale and quotation forms are turned into request bodies, and which forms are
 * refused. Small builders make a product, a line draft with optional overrides and a complete
 * form, and bodyOf runs prepare and hands back the body. One form type serves both documents: its
 * quotation flag changes the keys sent and drops the checks on HSN codes and received money. The
 * first test covers the text readers by themselves, and the later ones follow tax from the rounded
 * line up to the document totals.
 */
#include "models/server/server_line_text.h"
#include "models/server/server_sale_quotation_rules.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using json = nlohmann::ordered_json;
using QuotationRules = ServerSaleQuotationRules;

// Passing nullptr for hsn leaves the key out altogether, which is a different input from a blank
// code such as "  ". Both are needed for the HSN refusals.
json product(qint64 id, const char *name, double salePrice, double gst, const char *hsn = "8525")
{
    json row = {{"id", id}, {"name", name}, {"sale_price", salePrice}, {"gst_percentage", gst}};
    if (hsn)
        row["hsn_code"] = hsn;
    return row;
}

// Each override applies only when its string is non-null, so a caller can write {} to skip one and
// still set a later one. A draft without a quantity override has a quantity of 1, as the Cable
// line below shows.
LineDraft quotationLine(const json &p, const QString &quantity = QString(), const QString &rate = QString(),
                        const QString &gst = QString())
{
    LineDraft draft = LineDraft::fromProduct(p);
    if (!quantity.isNull())
        draft.setQuantityText(quantity);
    if (!rate.isNull())
        draft.setRateText(rate);
    if (!gst.isNull())
        draft.setGstText(gst);
    return draft;
}

// The bill type and received text keep the form's own starting values. Those must be valid for a
// GST sale, because a blank received amount is refused while forms built here are accepted. The
// branch is padded to exercise trimming.
SaleQuotationForm saleOf(QList<LineDraft> lines, const QString &gstType = QStringLiteral("CGST + SGST"))
{
    SaleQuotationForm form;
    form.customer = json{{"id", 7}, {"name", "Ravi Stores"}};
    form.branch = QStringLiteral("  Main  ");
    form.dateText = QStringLiteral("18-12-2026");
    form.gstType = gstType;
    form.lines = std::move(lines);
    return form;
}

json bodyOf(const SaleQuotationForm &form)
{
    const QuotationRules::Prepared prepared = QuotationRules::prepare(form);
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void. If the form is refused, the failure prints the refusal text and the caller receives a
    // null body.
    EXPECT_FALSE(prepared.refusal.has_value()) << prepared.refusal.value_or(QString()).toStdString();
    return prepared.body;
}

using Keys = std::vector<std::string>;

// Relies on ordered_json returning keys in the order they were inserted, so comparing the lists
// checks the order as well as the names.
Keys quotationKeysOf(const json &object)
{
    Keys keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

TEST(ServerLineTextTest, ReadsEditsAndShowsStoredValues)
{
    // Unreadable text gives 0 as a quantity but -1 as a decimal. The decimal cannot use 0, since a
    // rate of 0 is a valid entry, and prepare refuses both of these marker values. Thousands
    // separators, "inf" and "nan" count as unreadable, and "2.5" is readable only as a decimal.
    const struct {
        QString text;
        qint64 quantity;
        double decimal;
    } cases[] = {
        {QStringLiteral("2"), 2, 2.0},
        {QStringLiteral(" 3 "), 3, 3.0},
        {QStringLiteral("2.5"), 0, 2.5},
        {QStringLiteral("abc"), 0, -1.0},
        {QString(), 0, -1.0},
        {QStringLiteral("-5"), -5, -5.0},
        {QStringLiteral("inf"), 0, -1.0},
        {QStringLiteral("nan"), 0, -1.0},
        {QStringLiteral("1,000"), 0, -1.0},
        {QStringLiteral("99.99"), 0, 99.99},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ServerLineText::quantity(c.text), c.quantity);
        EXPECT_EQ(ServerLineText::decimal(c.text), c.decimal);
    }
    // Whole numbers keep one decimal place, so 1500 shows as "1500.0", while 99.99 gains no extra
    // digits.
    EXPECT_EQ(ServerLineText::decimalText(1500), QStringLiteral("1500.0"));
    EXPECT_EQ(ServerLineText::decimalText(18), QStringLiteral("18.0"));
    EXPECT_EQ(ServerLineText::decimalText(99.99), QStringLiteral("99.99"));
    EXPECT_EQ(ServerLineText::decimalText(-1), QStringLiteral("-1.0"));
}

TEST(ServerSaleQuotationRulesTest, TheGstTypeFollowsTheCustomersPlaceOfSupply)
{
    // The first two digits of a GSTIN are the state code, here 33 for the shop.
    const QString salemShop = QStringLiteral("33AAACZ4321M1ZB");
    struct Case {
        const char *name;
        json customer;
        QString shop;
        const char *gstType;
    };
    // Different state codes (33 against 29) give IGST, and equal ones give CGST + SGST. If either
    // side has no GSTIN the states cannot be compared, and the result is CGST + SGST.
    const Case cases[] = {
        {"Karnataka customer", {{"name", "Kaveri Traders"}, {"gst", "29AABCK5678D1ZB"}}, salemShop, "IGST"},
        {"Tamil Nadu customer", {{"name", "Meena Stores"}, {"gst", "33AAACM1111K1Z2"}}, salemShop, "CGST + SGST"},
        {"no GSTIN", {{"name", "Asha Devi"}, {"gst", nullptr}}, salemShop, "CGST + SGST"},
        {"shop without GSTIN", {{"name", "Kaveri Traders"}, {"gst", "29AABCK5678D1ZB"}}, QString(), "CGST + SGST"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuotationRules::gstTypeFor(c.shop, c.customer), QString::fromLatin1(c.gstType));
    }
}

TEST(ServerSaleQuotationRulesTest, GstSplitsOnTheLineAndAddsUpOnTheDocument)
{
    // The tax is the same either way: 2 x 500 = 1000, and 18 % of that is 180. IGST carries it
    // whole and the other type halves it into 90 and 90, so the total stays at 1180.
    const struct {
        const char *name;
        QString gstType;
        double cgst;
        double sgst;
        double igst;
    } cases[] = {
        {"IGST", QStringLiteral("IGST"), 0, 0, 180},
        {"CGST + SGST", QStringLiteral("CGST + SGST"), 90, 90, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const json body =
            bodyOf(saleOf({quotationLine(product(3, "Camera", 500, 18), QStringLiteral("2"))}, c.gstType));
        const json &item = body["items"][0];
        EXPECT_EQ(item["taxable_amount"], 1000.0);
        EXPECT_EQ(item["cgst"], c.cgst);
        EXPECT_EQ(item["sgst"], c.sgst);
        EXPECT_EQ(item["igst"], c.igst);
        EXPECT_EQ(item["total"], 1180.0);
        EXPECT_EQ(item["gst_percentage"], 18.0);
        // With a single line, the document figures must equal those of the line.
        EXPECT_EQ(body["subtotal"], 1000.0);
        EXPECT_EQ(body["taxable_amount"], 1000.0);
        EXPECT_EQ(body["cgst"], c.cgst);
        EXPECT_EQ(body["sgst"], c.sgst);
        EXPECT_EQ(body["igst"], c.igst);
        EXPECT_EQ(body["gst_total"], 180.0);
        EXPECT_EQ(body["grand_total"], 1180.0);
        EXPECT_EQ(body["gst_type"], c.gstType.toStdString());
    }
}

TEST(ServerSaleQuotationRulesTest, ALineIsSentInPaiseAsTheWriterWritesIt)
{
    // No quantity is passed, so the line also shows the default of 1. The tax on 99.99 at 18 % is
    // 17.9982, rounded to 18.0, which makes the total 117.99.
    const json body = bodyOf(saleOf({quotationLine(product(5, "Cable", 99.99, 18))}, QStringLiteral("IGST")));
    // The text comparison fixes number types too: the unused cgst and sgst are integer 0, whereas
    // igst is the real 18.0.
    EXPECT_EQ(JsonWriter::text(body["items"][0]),
              QStringLiteral(R"({"product_id":5,"product_name":"Cable","hsn_code":"8525","quantity":1,"rate":99.99,)"
                             R"("taxable_amount":99.99,"gst_percentage":18.0,"cgst":0,"sgst":0,"igst":18.0,)"
                             R"("total":117.99,"serial_ids":[]})"));
    EXPECT_EQ(body["grand_total"], 117.99);
}

TEST(ServerSaleQuotationRulesTest, DocumentFiguresAreTheSumsOfTheRoundedLines)
{
    // 10.05 at 5 % halves into 0.25125 each side: 0.25 on every line.
    const json p = product(4, "Clip", 10.05, 5);
    // Three equal lines make the order of rounding visible. Summing rounded lines gives 6 x 0.25 =
    // 1.5 tax and 31.65 in all. Taxing the 30.15 subtotal in one go would give 1.5075, or 1.51,
    // and the document would no longer agree with its lines.
    const json body = bodyOf(saleOf({quotationLine(p), quotationLine(p), quotationLine(p)}));
    double cgst = 0;
    double totals = 0;
    for (const json &item : body["items"]) {
        EXPECT_EQ(item["cgst"], 0.25);
        EXPECT_EQ(item["total"], 10.55);
        cgst += item["cgst"].get<double>();
        totals += item["total"].get<double>();
    }
    // The sums made in this test are compared with DOUBLE_EQ, because adding decimals such as
    // 10.55 repeatedly can leave a tiny binary error. The literals are compared exactly, so the
    // body must hold the rounded value.
    EXPECT_DOUBLE_EQ(body["cgst"].get<double>(), cgst);
    EXPECT_EQ(body["cgst"], 0.75);
    EXPECT_EQ(body["gst_total"], 1.5);
    EXPECT_EQ(body["subtotal"], 30.15);
    EXPECT_EQ(body["grand_total"], 31.65);
    EXPECT_DOUBLE_EQ(body["grand_total"].get<double>(), totals);
}

TEST(ServerSaleQuotationRulesTest, ANonGstSaleChargesNoTaxButStillNamesItsGstType)
{
    // The product has no HSN code and an 18 % rate. NON-GST has to lift the HSN requirement as
    // well as ignore the rate.
    SaleQuotationForm form = saleOf({quotationLine(product(3, "Camera", 500, 18, nullptr), QStringLiteral("2"))});
    form.billType = QStringLiteral("NON-GST");
    form.gstType = QStringLiteral("IGST");
    const json body = bodyOf(form);
    const json &item = body["items"][0];
    // Value comparison would let 0.0 pass as 0, so the integer type is asserted separately.
    EXPECT_TRUE(item["gst_percentage"].is_number_integer());
    EXPECT_EQ(item["gst_percentage"], 0);
    for (const char *tax : {"cgst", "sgst", "igst"}) {
        SCOPED_TRACE(tax);
        EXPECT_EQ(item[tax], 0);
        EXPECT_EQ(body[tax], 0.0);
    }
    EXPECT_EQ(item["total"], 1000.0);
    EXPECT_EQ(body["grand_total"], body["subtotal"]);
    EXPECT_EQ(body["bill_type"], "NON-GST");
    // The chosen type is sent unchanged even though no tax was charged under it.
    EXPECT_EQ(body["gst_type"], "IGST");
}

TEST(ServerSaleQuotationRulesTest, BodiesKeepTheirKeyOrder)
{
    SaleQuotationForm sale = saleOf({quotationLine(product(3, "Camera", 500, 18), QStringLiteral("2"))});
    // Part payment: 180 received of 1180 leaves a balance of 1000. The amount goes out under both
    // advance_paid and received_amount.
    sale.receivedText = QStringLiteral("180");
    sale.paymentMode = QStringLiteral("UPI");
    const json saleBody = bodyOf(sale);
    EXPECT_EQ(quotationKeysOf(saleBody), Keys({"customer_id",    "bill_type",    "branch",         "bill_date",
                                               "subtotal",       "discount",     "gst_type",       "gst_percentage",
                                               "taxable_amount", "cgst",         "sgst",           "igst",
                                               "gst_total",      "grand_total",  "advance_paid",   "received_amount",
                                               "balance_amount", "payment_mode", "financial_year", "items"}));
    EXPECT_EQ(saleBody["customer_id"], 7);
    EXPECT_EQ(saleBody["branch"], "Main");
    EXPECT_EQ(saleBody["bill_date"], "18-12-2026");
    EXPECT_EQ(saleBody["financial_year"], "2026-27");
    EXPECT_EQ(saleBody["advance_paid"], 180.0);
    EXPECT_EQ(saleBody["received_amount"], 180.0);
    EXPECT_EQ(saleBody["balance_amount"], 1000.0);
    EXPECT_EQ(saleBody["payment_mode"], "UPI");
    // These two document-level fields are integers, unlike the real amounts around them, and a
    // plain comparison with 0 would not show the difference.
    EXPECT_TRUE(saleBody["discount"].is_number_integer());
    EXPECT_TRUE(saleBody["gst_percentage"].is_number_integer());

    // Reusing the filled-in sale shows that its payment details do not leak into the quotation,
    // whose keys include no received amount, balance, payment mode or financial year.
    SaleQuotationForm quotation = sale;
    quotation.quotation = true;
    quotation.receivedText = QStringLiteral("abc"); // a quotation takes no payment
    // Without an HSN code this line would be refused on a GST sale, but a quotation accepts it.
    quotation.lines = {quotationLine(product(3, "Camera", 500, 18, nullptr), QStringLiteral("2"))};
    const json quotationBody = bodyOf(quotation);
    EXPECT_EQ(quotationKeysOf(quotationBody),
              Keys({"customer_id", "quotation_date", "branch", "gst_type", "gst_percentage", "discount", "subtotal",
                    "taxable_amount", "cgst", "sgst", "igst", "gst_total", "grand_total", "status", "conversion_type",
                    "conversion_reference", "notes", "items"}));
    EXPECT_EQ(quotationBody["status"], "Draft");
    EXPECT_EQ(quotationBody["quotation_date"], "18-12-2026");
    EXPECT_EQ(quotationBody["grand_total"], 1180.0) << "a quotation always charges GST";
    // Quotation and sale items differ only in their last key: item_type here, serial_ids on a
    // sale.
    EXPECT_EQ(quotationKeysOf(quotationBody["items"][0]),
              Keys({"product_id", "product_name", "hsn_code", "quantity", "rate", "taxable_amount", "gst_percentage",
                    "cgst", "sgst", "igst", "total", "item_type"}));
    EXPECT_EQ(quotationBody["items"][0]["item_type"], "Product");
    EXPECT_EQ(quotationKeysOf(saleBody["items"][0]),
              Keys({"product_id", "product_name", "hsn_code", "quantity", "rate", "taxable_amount", "gst_percentage",
                    "cgst", "sgst", "igst", "total", "serial_ids"}));
}

TEST(ServerSaleQuotationRulesTest, TheDateIsACalendarDateSentDayFirstWithItsFinancialYear)
{
    // The financial year turns on 1 April, so 31-03-2026 falls in 2025-26 and the next day in
    // 2026-27. Slashes, single digits and year-first input are accepted and rewritten as
    // DD-MM-YYYY. Two-digit years and impossible days are refused, such as 29 February in 2026,
    // which is not a leap year. An empty sent value marks a refusal.
    const struct {
        QString typed;
        std::optional<QString> sent;
        QString financialYear;
    } cases[] = {
        {QStringLiteral("31-03-2026"), QStringLiteral("31-03-2026"), QStringLiteral("2025-26")},
        {QStringLiteral("01-04-2026"), QStringLiteral("01-04-2026"), QStringLiteral("2026-27")},
        {QStringLiteral("31/03/2026"), QStringLiteral("31-03-2026"), QStringLiteral("2025-26")},
        {QStringLiteral(" 1-4-2026 "), QStringLiteral("01-04-2026"), QStringLiteral("2026-27")},
        {QStringLiteral("2026-03-31"), QStringLiteral("31-03-2026"), QStringLiteral("2025-26")},
        {QStringLiteral("32-03-2026"), std::nullopt, QString()},
        {QStringLiteral("29-02-2026"), std::nullopt, QString()},
        {QStringLiteral("31-03-26"), std::nullopt, QString()},
        {QStringLiteral("yesterday"), std::nullopt, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        SaleQuotationForm form = saleOf({quotationLine(product(3, "Camera", 500, 18))});
        form.dateText = c.typed;
        const QuotationRules::Prepared sale = QuotationRules::prepare(form);
        // The same form is prepared again as a quotation, so both documents are held to one date
        // rule.
        form.quotation = true;
        const QuotationRules::Prepared quotation = QuotationRules::prepare(form);
        if (!c.sent) {
            EXPECT_EQ(sale.refusal, QStringLiteral("Enter the date as DD-MM-YYYY."));
            EXPECT_EQ(quotation.refusal, QStringLiteral("Enter the date as DD-MM-YYYY."));
            // A refused form has no body to read, so the remaining checks are skipped.
            continue;
        }
        ASSERT_FALSE(sale.refusal.has_value());
        EXPECT_EQ(sale.body["bill_date"], c.sent->toStdString());
        EXPECT_EQ(sale.body["financial_year"], c.financialYear.toStdString());
        // Only the sale body has a financial_year key, which is why the year is not checked on the
        // quotation.
        EXPECT_EQ(quotation.body["quotation_date"], c.sent->toStdString());
    }
}

TEST(ServerSaleQuotationRulesTest, TheSaveRefusesWhatTheServerMustNotGet)
{
    const json camera = product(3, "Camera", 500, 18);
    const json noHsn = product(9, "Service", 1000, 18, nullptr);
    // A code made only of spaces must count as missing, just like an absent key.
    const json blankHsn = product(10, "Fitting", 1000, 18, "  ");
    struct Case {
        const char *name;
        SaleQuotationForm form;
        std::optional<QString> refusal;
    };
    // Each case starts from two cameras at 500 plus 18 %, an acceptable sale of 1180, and changes
    // one thing. The received-amount cases depend on that 1180.
    const auto with = [&](auto change) {
        SaleQuotationForm form = saleOf({quotationLine(camera, QStringLiteral("2"))});
        change(form);
        return form;
    };
    const QString select = QuotationRules::kNoCustomerOrLines;
    const QString values = QuotationRules::kBadLineValues;
    const QString received = QuotationRules::kReceivedOutOfRange;
    const QString hsn = QuotationRules::kHsnRequired;
    // The limits are tested on both sides. A quantity must be at least 1, while a rate of 0 is
    // allowed, and GST may reach 100 but not 100.5. The received amount may exceed the total by
    // 0.01 but not by 0.02, and a blank one is refused rather than read as zero.
    const Case cases[] = {
        {"no customer", with([](auto &f) { f.customer.reset(); }), select},
        {"customer id unreadable", with([](auto &f) {
             // A customer who is present but has no readable, non-zero id is treated like no
             // customer at all.
             f.customer = json{{"id", "abc"}};
         }),
         select},
        {"customer id 0", with([](auto &f) {
             f.customer = json{{"id", 0}};
         }),
         select},
        {"blank branch", with([](auto &f) { f.branch = QStringLiteral("  "); }), select},
        {"blank date", with([](auto &f) { f.dateText = QStringLiteral(" "); }), select},
        {"no lines", with([](auto &f) { f.lines.clear(); }), select},
        {"GST sale without HSN", with([&](auto &f) { f.lines.append(quotationLine(noHsn)); }), hsn},
        {"GST sale with a blank HSN", with([&](auto &f) { f.lines.append(quotationLine(blankHsn)); }), hsn},
        {"NON-GST sale without HSN", with([&](auto &f) {
             f.billType = QStringLiteral("NON-GST");
             f.lines.append(quotationLine(noHsn));
         }),
         std::nullopt},
        {"quotation without HSN", with([&](auto &f) {
             // Only a GST sale insists on HSN codes, so the same line passes once the form is a
             // quotation.
             f.quotation = true;
             f.lines.append(quotationLine(noHsn));
         }),
         std::nullopt},
        {"quantity 2.5", with([&](auto &f) { f.lines = {quotationLine(camera, QStringLiteral("2.5"))}; }), values},
        {"quantity 0", with([&](auto &f) { f.lines = {quotationLine(camera, QStringLiteral("0"))}; }), values},
        {"quantity above a billion",
         with([&](auto &f) { f.lines = {quotationLine(camera, QStringLiteral("1000000001"))}; }), values},
        {"rate unreadable", with([&](auto &f) { f.lines = {quotationLine(camera, {}, QStringLiteral("abc"))}; }),
         values},
        {"rate 0", with([&](auto &f) { f.lines = {quotationLine(camera, {}, QStringLiteral("0"))}; }), std::nullopt},
        {"rate too large", with([&](auto &f) { f.lines = {quotationLine(camera, {}, QStringLiteral("1e300"))}; }),
         values},
        {"GST 100", with([&](auto &f) { f.lines = {quotationLine(camera, {}, {}, QStringLiteral("100"))}; }),
         std::nullopt},
        {"GST 100.5", with([&](auto &f) { f.lines = {quotationLine(camera, {}, {}, QStringLiteral("100.5"))}; }),
         values},
        {"GST -1", with([&](auto &f) { f.lines = {quotationLine(camera, {}, {}, QStringLiteral("-1"))}; }), values},
        {"received 1180.01 of 1180", with([](auto &f) { f.receivedText = QStringLiteral("1180.01"); }), std::nullopt},
        {"received 1180.02 of 1180", with([](auto &f) { f.receivedText = QStringLiteral("1180.02"); }), received},
        {"received blank", with([](auto &f) { f.receivedText = QString(); }), received},
        {"received abc", with([](auto &f) { f.receivedText = QStringLiteral("abc"); }), received},
        {"received negative", with([](auto &f) { f.receivedText = QStringLiteral("-0.01"); }), received},
        {"quotation ignores received", with([](auto &f) {
             f.quotation = true;
             f.receivedText = QStringLiteral("abc");
         }),
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QuotationRules::Prepared prepared = QuotationRules::prepare(c.form);
        // Comparing optionals covers both outcomes: nullopt means the form must be accepted,
        // otherwise the exact message must match.
        EXPECT_EQ(prepared.refusal, c.refusal);
        EXPECT_EQ(prepared.body.is_null(), c.refusal.has_value());
    }
}

TEST(ServerSaleQuotationRulesTest, TheBalanceIsWhatRemainsAndNeverBelowZero)
{
    // The received amount is rounded to paise before it is subtracted: 180.006 becomes 180.01 and
    // leaves 999.99. In the last row the tolerated extra 0.01 would give a balance of -0.01, which
    // is held at 0.
    const struct {
        QString received;
        double sent;
        double balance;
    } cases[] = {
        {QStringLiteral("0"), 0, 1180},
        {QStringLiteral("180.006"), 180.01, 999.99},
        {QStringLiteral("1180"), 1180, 0},
        {QStringLiteral("1180.01"), 1180.01, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.received.toStdString());
        SaleQuotationForm form = saleOf({quotationLine(product(3, "Camera", 500, 18), QStringLiteral("2"))});
        form.receivedText = c.received;
        const json body = bodyOf(form);
        EXPECT_EQ(body["received_amount"], c.sent);
        EXPECT_EQ(body["advance_paid"], c.sent);
        EXPECT_EQ(body["balance_amount"], c.balance);
    }
}

TEST(ServerSaleQuotationRulesTest, ChoicesOutsideTheirListsFallBackToTheFirst)
{
    // Empty or unknown choices are replaced rather than refused. "VAT" becomes CGST + SGST, and
    // the tax follows the replacement: 180 is split, giving a cgst of 90.
    SaleQuotationForm form = saleOf({quotationLine(product(3, "Camera", 500, 18), QStringLiteral("2"))});
    form.billType = QString();
    form.gstType = QStringLiteral("VAT");
    form.paymentMode = QString();
    const json body = bodyOf(form);
    EXPECT_EQ(body["bill_type"], "GST");
    EXPECT_EQ(body["gst_type"], "CGST + SGST");
    EXPECT_EQ(body["payment_mode"], "Cash");
    EXPECT_EQ(body["cgst"], 90.0);
}

} // namespace
} // namespace erp
