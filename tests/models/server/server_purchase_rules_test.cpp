/*
 * Pins down how a purchase form becomes the JSON body sent to the server, or is refused with a
 * message. The helpers build a product, turn it into a line draft and put the drafts on a
 * filled-in form. That form goes through prepare, whose result carries either a body or a refusal.
 * The expected figures are worked out by hand for one product, and the tables of cases then vary
 * one input at a time. Key order and the integer or real form of numbers are part of what is
 * checked.
 */
#include "models/server/server_purchase_rules.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using json = nlohmann::ordered_json;
using Rules = ServerPurchaseRules;
using Keys = std::vector<std::string>;

json router()
{
    return {{"id", 21},          {"name", "Router"},    {"sku", "RT-1"},      {"barcode", "890100"},
            {"category", "Net"}, {"minimum_stock", 2},  {"hsn_code", "8517"}, {"purchase_price", 100},
            {"sale_price", 140}, {"gst_percentage", 12}};
}

// A null quantity leaves the draft with whatever fromProduct gave it. An empty but non-null string
// would still be set as the text, so the two are not interchangeable here.
PurchaseLineDraft line(const json &product, const QString &quantity = QString())
{
    PurchaseLineDraft draft = PurchaseLineDraft::fromProduct(product);
    if (!quantity.isNull())
        draft.setQuantityText(quantity);
    return draft;
}

// The fields are deliberately untidy, with padding, a trailing newline and slashes in the date, so
// that the body assertions also prove trimming and date normalisation. The payment mode is not set
// here, so the "Cash" expected later is the default.
PurchaseForm formOf(QList<PurchaseLineDraft> lines)
{
    PurchaseForm form;
    form.supplierText = QStringLiteral(" 14 ");
    form.supplierInvoiceText = QStringLiteral("  INV/77 ");
    form.dateText = QStringLiteral("31/03/2026");
    form.branch = QStringLiteral(" Head Office ");
    form.notes = QStringLiteral(" first lot \n");
    form.lines = std::move(lines);
    return form;
}

// Keys come back in insertion order because json is ordered_json here. With plain nlohmann::json
// they would be sorted, and the order comparison would mean nothing.
Keys keysOf(const json &object)
{
    Keys keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

TEST(ServerPurchaseRulesTest, AnUnpaidPurchaseChargesCgstAndSgstOnEveryLine)
{
    const Rules::Prepared prepared = Rules::prepare(formOf({line(router(), QStringLiteral("3"))}));
    // Has to be an ASSERT: a refused form has a null body, and the reads below need an object.
    ASSERT_FALSE(prepared.refusal.has_value());
    const json &body = prepared.body;
    EXPECT_EQ(keysOf(body), Keys({"supplier_id", "supplier_invoice_number", "purchase_date", "branch", "payment_mode",
                                  "notes", "subtotal", "cgst", "sgst", "igst", "gst_total", "grand_total",
                                  "paid_amount", "balance_amount", "items"}));
    // Comparing the written text catches what a numeric comparison misses: igst is the integer 0
    // while the other amounts are reals such as 18.0. The figures are 3 x 100 = 300 taxable, 12 %
    // of it = 36 tax, split 18 and 18, total 336.
    EXPECT_EQ(JsonWriter::text(body["items"][0]),
              QStringLiteral(R"({"product_id":21,"product_name":"Router","sku":"RT-1","barcode":"890100",)"
                             R"("category":"Net","minimum_stock":2,"hsn_code":"8517","quantity":3,)"
                             R"("purchase_rate":100.0,"serial_number":"","sale_price":140.0,"taxable_amount":300.0,)"
                             R"("gst_percentage":12.0,"cgst":18.0,"sgst":18.0,"igst":0,"total":336.0,)"
                             R"("serial_entries":[]})"));
    EXPECT_EQ(body["supplier_id"], 14);
    EXPECT_EQ(body["supplier_invoice_number"], "INV/77");
    EXPECT_EQ(body["purchase_date"], "31-03-2026");
    EXPECT_EQ(body["branch"], "Head Office");
    EXPECT_EQ(body["payment_mode"], "Cash");
    EXPECT_EQ(body["notes"], "first lot");
    EXPECT_EQ(body["subtotal"], 300.0);
    EXPECT_EQ(body["cgst"], 18.0);
    EXPECT_EQ(body["sgst"], 18.0);
    EXPECT_EQ(body["igst"], 0);
    EXPECT_EQ(body["gst_total"], 36.0);
    EXPECT_EQ(body["grand_total"], 336.0);
    // The type is checked apart because nlohmann compares numbers by value, so 0 == 0.0 would pass
    // the next line either way.
    EXPECT_TRUE(body["paid_amount"].is_number_integer());
    EXPECT_EQ(body["paid_amount"], 0);
    EXPECT_EQ(body["balance_amount"], 336.0);
}

TEST(ServerPurchaseRulesTest, ProductFieldsAreReadLeniently)
{
    // A missing or null category becomes "General", while a number is turned into text. The
    // minimum stock accepts numbers and numeric text, drops the fraction toward zero (5.9 gives 5,
    // -2.7 gives -2) and falls back to 0 when unreadable.
    const struct {
        const char *name;
        json product;
        std::string category;
        qint64 minimumStock;
    } cases[] = {
        {"no category, fractional minimum", json{{"id", 2}, {"minimum_stock", 5.9}}, "General", 5},
        {"null category, unreadable minimum", json{{"id", 2}, {"category", nullptr}, {"minimum_stock", "abc"}},
         "General", 0},
        {"minimum as text", json{{"id", 2}, {"category", "Cables"}, {"minimum_stock", "7.2"}}, "Cables", 7},
        {"negative minimum truncates toward zero", json{{"id", 2}, {"minimum_stock", -2.7}}, "General", -2},
        {"numeric category", json{{"id", 2}, {"category", 5}}, "5", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const json payload = Rules::_linePayload(PurchaseLineDraft::fromProduct(c.product));
        EXPECT_EQ(payload["category"], c.category);
        EXPECT_EQ(payload["minimum_stock"], c.minimumStock);
        EXPECT_TRUE(payload["minimum_stock"].is_number_integer());
        // None of the products has a name or SKU, so missing text must arrive as an empty string
        // rather than null.
        EXPECT_EQ(payload["product_name"], "");
        EXPECT_EQ(payload["sku"], "");
    }
}

TEST(ServerPurchaseRulesTest, TheSaveRefusesWhatTheServerMustNotGet)
{
    struct Case {
        const char *name;
        PurchaseForm form;
        std::optional<QString> refusal;
    };
    // Starts from a form that is otherwise acceptable and changes one thing, so a refusal can be
    // put down to that change alone.
    const auto with = [](auto change) {
        PurchaseForm form = formOf({line(router())});
        change(form);
        return form;
    };
    const QString supplier = Rules::kMissingSupplierOrLines;
    const QString values = Rules::kBadLineValues;
    // A blank date shares the message for missing fields, whereas a date that is filled in but
    // impossible gets its own. A GST of 0 is accepted and 100.5 is not.
    const Case cases[] = {
        {"supplier 12a", with([](auto &f) { f.supplierText = QStringLiteral("12a"); }), supplier},
        {"supplier 0", with([](auto &f) { f.supplierText = QStringLiteral("0"); }), supplier},
        {"supplier blank", with([](auto &f) { f.supplierText = QString(); }), supplier},
        {"supplier negative", with([](auto &f) { f.supplierText = QStringLiteral("-3"); }), supplier},
        {"blank branch", with([](auto &f) { f.branch = QStringLiteral(" "); }), supplier},
        {"blank date", with([](auto &f) { f.dateText = QString(); }), supplier},
        {"no lines", with([](auto &f) { f.lines.clear(); }), supplier},
        {"date not a date", with([](auto &f) { f.dateText = QStringLiteral("32-03-2026"); }),
         QStringLiteral("Enter the date as DD-MM-YYYY.")},
        {"quantity 2.5", with([](auto &f) { f.lines[0].setQuantityText(QStringLiteral("2.5")); }), values},
        {"purchase rate unreadable", with([](auto &f) { f.lines[0].setPurchaseRateText(QStringLiteral("x")); }),
         values},
        {"sale price -5", with([](auto &f) { f.lines[0].setSalePriceText(QStringLiteral("-5")); }), values},
        {"sale price unreadable", with([](auto &f) { f.lines[0].setSalePriceText(QStringLiteral("5,0")); }), values},
        {"GST 0", with([](auto &f) { f.lines[0].setGstText(QStringLiteral("0")); }), std::nullopt},
        {"GST 100.5", with([](auto &f) { f.lines[0].setGstText(QStringLiteral("100.5")); }), values},
        {"no HSN needed", with([](auto &f) {
             // The product has no HSN code, price or GST rate, and the purchase still goes
             // through.
             f.lines = {line(json{{"id", 3}, {"name", "Bolt"}})};
         }),
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Rules::Prepared prepared = Rules::prepare(c.form);
        EXPECT_EQ(prepared.refusal, c.refusal);
        // Body and refusal exclude each other: the body is null exactly when there is a refusal.
        EXPECT_EQ(prepared.body.is_null(), c.refusal.has_value());
    }
}

TEST(ServerPurchaseRulesTest, TheBranchStartsFromTheUsersScope)
{
    // "All Branches" matches in any letter case and with padding, and gives an empty branch. Since
    // prepare refuses a blank branch, such a user has to name one before saving.
    const struct {
        QString scope;
        QString branch;
    } cases[] = {
        {QStringLiteral("Head Office"), QStringLiteral("Head Office")},
        {QStringLiteral("  Head Office "), QStringLiteral("Head Office")},
        {QStringLiteral("All Branches"), QString()},
        {QStringLiteral(" ALL BRANCHES "), QString()},
        {QStringLiteral("all branches"), QString()},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scope.toStdString());
        EXPECT_EQ(Rules::initialBranch(c.scope), c.branch);
    }
}

} // namespace
} // namespace erp
