/*
 * Checks the rules that read stored bill, purchase and 2B rows for GST filing: lenient reading of
 * numbers and GSTINs, tax and HSN sums, the list of validation issues, and the matching of
 * imported 2B rows with purchases. Small builders make rows with the keys the rules read, and the
 * tests change one property at a time. validationIssues takes bills, bill lines, purchases and
 * purchase lines in that order; lines find their parent by bill_id or purchase_bill_id.
 * reconcile2B joins the two sides by normalized GSTIN and invoice number. Order is part of the
 * contract, since many tests compare whole lists.
 */
#include "models/gst/gst_filing_rules.h"
#include "models/gst/gst_line_groups.h"
#include "support/rows.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::row;
using test::text;

// Right in form but not in its check character, so a bill carrying it would add a warning. It
// serves the form checks and the reconciliation, which do not look at that character.
const char *kValid = "33ABCDE1234F1Z5";
// Of the same form, and its check character is right as well.
const char *kChecked = "33ABCDE1234F1Z7";

// Without a GSTIN the field is an invalid QVariant, which makes the bill B2C and brings a place of
// supply review row. Tests that compare the full issue list therefore pass kChecked.
QVariantMap bill(qint64 id, const char *number, const char *gstin = nullptr, const char *status = "ACTIVE")
{
    return row({{"id", id},
                {"bill_number", text(number)},
                {"bill_type", text("GST")},
                {"bill_status", text(status)},
                {"customer_gst", gstin ? text(gstin) : QVariant()}});
}

// The total is derived from the other amounts, so a line always adds up, even where a test gives
// it tax that does not fit its rate.
QVariantMap line(qint64 billId, const QVariant &hsn, double taxable, double rate, double cgst, double sgst,
                 double igst = 0)
{
    return row({{"bill_id", billId},
                {"product_name", text("Router")},
                {"hsn_code", hsn},
                {"quantity", 1},
                {"taxable_amount", taxable},
                {"gst_percentage", rate},
                {"cgst", cgst},
                {"sgst", sgst},
                {"igst", igst},
                {"total", taxable + cgst + sgst + igst}});
}

// Holds neither bill_type nor gst_total, so a purchase's GST can come only from its lines. The
// default total of 1180 is 1000 taxable plus 180 tax, the amounts most reconciliation cases use.
QVariantMap purchase(qint64 id, const QVariant &gstin, const QVariant &invoice, double grandTotal = 1180)
{
    return row({{"id", id},
                {"purchase_number", QStringLiteral("PUR-%1").arg(id)},
                {"supplier_gstin", gstin},
                {"supplier_invoice_number", invoice},
                {"bill_status", text("ACTIVE")},
                {"grand_total", grandTotal}});
}

// The rate is fixed at 18 whatever the tax given; purchase tests vary the amounts alone.
QVariantMap purchaseLine(qint64 purchaseId, double taxable, double cgst, double sgst, double igst = 0)
{
    return row({{"purchase_bill_id", purchaseId},
                {"product_name", text("Cable")},
                {"hsn_code", text("8544")},
                {"gst_percentage", 18},
                {"taxable_amount", taxable},
                {"cgst", cgst},
                {"sgst", sgst},
                {"igst", igst},
                {"total", taxable + cgst + sgst + igst}});
}

// The invoice value is passed separately rather than summed, so that a case can make it alone
// disagree with the purchase.
QVariantMap imported(const char *gstin, const char *invoice, double taxable, double cgst, double sgst, double value)
{
    return row({{"gstin", text(gstin)},
                {"invoice_number", text(invoice)},
                {"invoice_date", text("05-04-2026")},
                {"taxable_value", taxable},
                {"cgst", cgst},
                {"sgst", sgst},
                {"igst", 0.0},
                {"invoice_value", value}});
}

// Keeps the order of the issues. It lets a test look at one kind without listing the review rows
// and warnings that its bills also cause.
QList<GstIssue> issuesOfType(const QList<GstIssue> &issues, const QString &type)
{
    QList<GstIssue> found;
    for (const GstIssue &issue : issues) {
        if (issue.type == type)
            found.append(issue);
    }
    return found;
}

TEST(GstFilingRulesTest, NumbersAndIdsReadLeniently)
{
    EXPECT_DOUBLE_EQ(GstFilingRules::number(text(" 1250.50 ")), 1250.5);
    EXPECT_DOUBLE_EQ(GstFilingRules::number(42), 42.0);
    EXPECT_DOUBLE_EQ(GstFilingRules::number(text("abc")), 0.0);
    EXPECT_DOUBLE_EQ(GstFilingRules::number(QVariant()), 0.0);
    EXPECT_EQ(GstFilingRules::id(text(" 12 ")), 12);
    EXPECT_EQ(GstFilingRules::id(text("12.0")), 0);
    EXPECT_EQ(GstFilingRules::id(12.9), 12);
    EXPECT_EQ(GstFilingRules::id(-12.9), -12);
}

// Normalizing removes spaces anywhere and raises the case, but keeps what is still wrong, so an
// invalid GSTIN can be shown as it was read. Validity here means form only: kValid's text passes
// although its check character does not fit.
TEST(GstFilingRulesTest, GstinFormAndValidity)
{
    struct Case {
        const char *input;
        const char *normalized;
        bool valid;
    };
    const Case cases[] = {
        {" 33abcde 1234 f1z5 ", "33ABCDE1234F1Z5", true},
        {"33ABCDE1234F1Z", "33ABCDE1234F1Z", false},       // 14 characters
        {"33ABCDE1234F1Z55", "33ABCDE1234F1Z55", false},   // 16 characters
        {"33ABCDE1234F1Y5", "33ABCDE1234F1Y5", false},     // 14th not Z
        {"33ABCDE1234F0Z5", "33ABCDE1234F0Z5", false},     // 0 in the 13th place
        {"33ABCDE1234FAZ5", "33ABCDE1234FAZ5", true},      // a letter in the 13th place
        {"33ABCDE\t1234F1Z5", "33ABCDE\t1234F1Z5", false}, // a tab stays
        {"", "", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GstFilingRules::normalizeGstin(text(c.input)), QString::fromUtf8(c.normalized)) << c.input;
        EXPECT_EQ(GstFilingRules::isValidGstin(text(c.input)), c.valid) << c.input;
    }
    EXPECT_EQ(GstFilingRules::normalizeGstin(QVariant()), QString());
    // Unlike a GSTIN, an invoice number also loses inner tabs and line breaks.
    EXPECT_EQ(GstFilingRules::normalizeInvoiceNumber(text(" inv\t- 7\n8 ")), QStringLiteral("INV-78"));
    EXPECT_EQ(GstFilingRules::normalizeInvoiceNumber(QVariant()), QString());
}

// The GSTIN form is checked character by character and invoice numbers skip
// the white-space expression when they hold none: both must answer as the
// expressions do, for every character a stored text may hold.
TEST(GstFilingRulesTest, QuickChecksAgreeWithTheExpressions)
{
    // The reference answer: two digits, five letters, four digits, a letter, a digit from 1 to 9
    // or a letter, Z, and a last digit or letter.
    const QRegularExpression gstinPattern(QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$"));
    // Without the Unicode properties option \s matches ASCII white space only, while trimmed()
    // drops Unicode spaces as well. An em space, U+2003, therefore goes at the end of a number but
    // stays inside it, and the quick path must do the same.
    const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QString valid = QString::fromLatin1(kValid);
    QList<QChar> odd;
    // The range up to U+017F holds letters whose upper case is ASCII or longer than one character:
    // U+017F becomes S and U+00DF becomes SS. A check made before normalizing, or one that assumes
    // the length stays the same, would answer differently.
    for (char16_t c = 0; c < 0x180; ++c)
        odd << QChar(c);
    // Digits and letters of other scripts or widths, such as U+0660 and U+FF21, which a
    // Unicode-aware digit or letter test would accept but the pattern does not, along with several
    // Unicode spaces and zero-width characters.
    for (char16_t c :
         {0x0660, 0x0966, 0x1680, 0x2000, 0x2003, 0x200B, 0x2028, 0x202F, 0x205F, 0x3000, 0xFF10, 0xFF21, 0xFEFF})
        odd << QChar(c);
    for (qsizetype place = 0; place < valid.size(); ++place) {
        // as_const keeps the range loop from detaching the Qt list.
        for (const QChar c : std::as_const(odd)) {
            // A fresh copy each time, so that exactly one place differs from a valid GSTIN.
            QString gstin = valid;
            gstin[place] = c;
            const QString normalized = GstFilingRules::normalizeGstin(gstin);
            EXPECT_EQ(GstFilingRules::isValidGstin(gstin),
                      !normalized.isEmpty() && gstinPattern.match(normalized).hasMatch())
                << place << " " << int(c.unicode());
        }
    }
    for (const QChar c : std::as_const(odd)) {
        // The character stands both inside the number and at its end, so that trimming and inner
        // removal each meet it.
        const QString invoice = QStringLiteral("inv") + c + QStringLiteral("7 ") + c;
        EXPECT_EQ(GstFilingRules::normalizeInvoiceNumber(invoice), invoice.trimmed().toUpper().remove(whiteSpace))
            << int(c.unicode());
    }
}

// Status and type are compared after trimming and without regard to case, and a bill without a
// status counts as active. The sales class asks only whether a GSTIN is present: junk text still
// makes the bill B2B, and its bad form is left to the validation issues.
TEST(GstFilingRulesTest, StatusTypeAndClass)
{
    EXPECT_TRUE(GstFilingRules::isCancelled(row({{"bill_status", text(" cancelled ")}})));
    EXPECT_FALSE(GstFilingRules::isCancelled(row({})));
    EXPECT_TRUE(GstFilingRules::isGstInvoice(row({{"bill_type", text(" gst ")}})));
    EXPECT_FALSE(GstFilingRules::isGstInvoice(row({{"bill_type", text("NON-GST")}})));
    // A purchase's own type decides; without one its GST total does.
    EXPECT_FALSE(GstFilingRules::isGstPurchase(row({{"bill_type", text("NON-GST")}, {"gst_total", 18}})));
    EXPECT_TRUE(GstFilingRules::isGstPurchase(row({{"bill_type", text("gst")}, {"gst_total", 0}})));
    EXPECT_TRUE(GstFilingRules::isGstPurchase(row({{"gst_total", text("18.00")}})));
    EXPECT_FALSE(GstFilingRules::isGstPurchase(row({{"bill_type", text("  ")}, {"gst_total", 0}})));
    EXPECT_EQ(GstFilingRules::salesClass(row({{"customer_gst", text("junk")}})), QStringLiteral("B2B"));
    EXPECT_EQ(GstFilingRules::salesClass(row({{"customer_gst", text("   ")}})), QStringLiteral("B2C"));
}

// The second row is sparse and holds text: its unreadable igst and its absent heads count as 0.
// The gst sum is 90 + 90 + 18 = 198. Sums of fractions such as 987.6 are compared with a small
// tolerance.
TEST(GstFilingRulesTest, TaxTotalsSumEveryHead)
{
    const GstTaxTotals totals = GstFilingRules::taxTotals(
        {line(1, text("8471"), 1000, 18, 90, 90),
         row({{"taxable_amount", text("987.6")}, {"igst", text("x")}, {"total", text("987.6")}}),
         line(1, text("8471"), 100, 18, 0, 0, 18)});
    EXPECT_NEAR(totals.taxable, 2087.6, 1e-9);
    EXPECT_NEAR(totals.cgst, 90, 1e-9);
    EXPECT_NEAR(totals.sgst, 90, 1e-9);
    EXPECT_NEAR(totals.igst, 18, 1e-9);
    EXPECT_NEAR(totals.gst, 198, 1e-9);
    EXPECT_NEAR(totals.total, 1180 + 987.6 + 118, 1e-9);
}

// Rates 18 and 18.001 fall into one group, which shows the rate of its first line. The same code
// at 5 is a group of its own and comes before the one at 18. The group without a code comes last,
// although its line is the first given.
TEST(GstFilingRulesTest, HsnGroupsByTrimmedCodeAndRateWithMissingLast)
{
    const QList<GstHsnRow> rows = GstFilingRules::hsnSummary({
        line(1, QVariant(), 50, 0, 0, 0),
        line(1, text(" 8471 "), 1000, 18, 90, 90),
        line(2, text("8471"), 500, 18.001, 45, 45),
        line(2, text("8471"), 200, 5, 5, 5),
        line(3, text("MISSING"), 10, 0, 0, 0),
        line(3, text("9983"), 100, 18, 9, 9),
    });
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].hsnCode, QStringLiteral("8471"));
    EXPECT_DOUBLE_EQ(rows[0].gstPercentage, 5);
    EXPECT_EQ(rows[1].hsnCode, QStringLiteral("8471"));
    EXPECT_DOUBLE_EQ(rows[1].gstPercentage, 18); // the first item's rate
    EXPECT_DOUBLE_EQ(rows[1].taxableAmount, 1500);
    EXPECT_DOUBLE_EQ(rows[1].gstTotal, 270);
    EXPECT_DOUBLE_EQ(rows[1].quantity, 2);
    EXPECT_DOUBLE_EQ(rows[1].total, 1770);
    EXPECT_EQ(rows[2].hsnCode, QStringLiteral("9983"));
    EXPECT_EQ(rows[3].hsnCode, QStringLiteral("MISSING"));
    EXPECT_DOUBLE_EQ(rows[3].taxableAmount, 60); // blank and stored "MISSING" share the group
}

TEST(GstFilingRulesTest, NoRowsGiveNoIssues)
{
    EXPECT_TRUE(GstFilingRules::validationIssues({}, {}, {}, {}).isEmpty());
}

// The first two numbers both normalize to GST-001, and the cancelled third is left out, so the
// count is 2. There is one issue per number, not one per bill.
TEST(GstFilingRulesTest, DuplicateSalesNumbersCountActiveBillsOnly)
{
    const QList<GstIssue> issues = GstFilingRules::validationIssues(
        {bill(1, "gst-001"), bill(2, "GST - 001"), bill(3, "gst-001", nullptr, "Cancelled"), bill(4, "GST-002")}, {},
        {}, {});
    const QList<GstIssue> duplicates = issuesOfType(issues, QStringLiteral("Duplicate sales invoice number"));
    ASSERT_EQ(duplicates.size(), 1);
    EXPECT_EQ(duplicates[0],
              (GstIssue{QStringLiteral("ERROR"), QStringLiteral("Duplicate sales invoice number"),
                        QStringLiteral("GST-001"), QStringLiteral("2 active invoices use this invoice number.")}));
}

// Tax may differ from taxable x rate by up to 1.00: on 1000 at 18 percent, 179.00 passes against
// 180.00 and 178.99 does not. An HSN/SAC is needed as soon as the line has a rate or any tax. At
// rate 0 the amounts are not compared, so 18 of tax brings only the HSN error.
TEST(GstFilingRulesTest, LineChecksOnActiveBills)
{
    struct Case {
        const char *name;
        QVariantMap item;
        QList<GstIssue> expected;
    };
    const QString ref = QStringLiteral("GST-9");
    const QString mismatch = QStringLiteral("GST amount/rate mismatch");
    const Case cases[] = {
        {"tax off by exactly 1.00", line(9, text("8471"), 1000, 18, 89.5, 89.5), {}},
        {"tax off by 1.01",
         line(9, text("8471"), 1000, 18, 89.5, 89.49),
         {{QStringLiteral("WARNING"), mismatch, ref,
           QStringLiteral("Router: expected tax 180.00 at 18.00%, found 178.99.")}}},
        {"rate 0 and no tax needs no HSN", line(9, text(" "), 100, 0, 0, 0), {}},
        {"rate 0 with tax and no HSN",
         line(9, QVariant(), 100, 0, 9, 9),
         {{QStringLiteral("ERROR"), QStringLiteral("Missing HSN/SAC"), ref,
           QStringLiteral("Router has GST but no HSN/SAC.")}}},
        {"no HSN and wrong tax",
         line(9, text(""), 100, 18, 0, 0),
         {{QStringLiteral("ERROR"), QStringLiteral("Missing HSN/SAC"), ref,
           QStringLiteral("Router has GST but no HSN/SAC.")},
          {QStringLiteral("WARNING"), mismatch, ref,
           QStringLiteral("Router: expected tax 18.00 at 18.00%, found 0.00.")}}},
    };
    // The whole list is compared, so an extra issue fails a case just as a missing one does, and
    // the HSN error has to come before the rate warning.
    for (const Case &c : cases) {
        // A B2B bill: its place of supply is known, so no review row follows.
        const QList<GstIssue> issues = GstFilingRules::validationIssues({bill(9, "GST-9", kChecked)}, {c.item}, {}, {});
        EXPECT_EQ(issues, c.expected) << c.name;
    }

    // A line of a cancelled bill, and one of a bill not given, is not checked.
    QList<GstIssue> issues = GstFilingRules::validationIssues(
        {bill(1, "GST-1", nullptr, "CANCELLED")},
        {line(1, QVariant(), 100, 18, 0, 0), line(2, QVariant(), 100, 18, 0, 0)}, {}, {});
    EXPECT_TRUE(issues.isEmpty());
    // A missing product name reads "Item".
    QVariantMap unnamed = line(9, QVariant(), 100, 18, 9, 9);
    unnamed.remove(QStringLiteral("product_name"));
    // This bill has no GSTIN, so a review row follows; the HSN error is the first entry.
    issues = GstFilingRules::validationIssues({bill(9, "GST-9")}, {unnamed}, {}, {});
    EXPECT_EQ(issues.first().message, QStringLiteral("Item has GST but no HSN/SAC."));
}

// One data set triggers each kind once or twice, to pin the order of the groups. Issues are
// grouped by kind and not by bill: purchase 7 is given last, yet its invalid GSTIN comes before
// the check character warnings of purchases 5 and 6. The closing review row belongs to bill 2, the
// one without a customer GSTIN.
TEST(GstFilingRulesTest, IssuesComeInTheirGroupsInOrder)
{
    // The lines of bill 3 each carry the right tax for their rate, so the mixed heads are all that
    // is wrong with them. The purchase line for id 99 has no purchase and gives no issue.
    const QList<GstIssue> issues = GstFilingRules::validationIssues(
        {bill(1, "A-1", "bad gstin"), bill(2, "A-1"), bill(3, "A-3", "27AAPFU0939F1ZW")},
        {line(1, QVariant(), 100, 18, 9, 9), line(3, text("8471"), 100, 18, 0, 0, 18),
         line(3, text("8471"), 100, 18, 9, 9)},
        {purchase(5, text("27AAAAA0000A1Z5"), text("inv 1")), purchase(6, text("27aaaaa0000a1z5"), text("INV1")),
         purchase(7, text("XX"), text("9"))},
        {row({{"purchase_bill_id", 5}, {"cgst", 5}, {"hsn_code", text(" ")}}),
         row({{"purchase_bill_id", 99}, {"cgst", 5}})});
    QStringList types;
    for (const GstIssue &issue : issues)
        types << issue.type;
    EXPECT_EQ(types, (QStringList{
                         QStringLiteral("Invalid customer GSTIN"), QStringLiteral("Customer GSTIN check character"),
                         QStringLiteral("Duplicate sales invoice number"), QStringLiteral("Missing HSN/SAC"),
                         QStringLiteral("Mixed GST heads"), QStringLiteral("Invalid supplier GSTIN"),
                         QStringLiteral("Supplier GSTIN check character"),
                         QStringLiteral("Supplier GSTIN check character"), QStringLiteral("Duplicate supplier invoice"),
                         QStringLiteral("Purchase HSN missing"), QStringLiteral("Place of supply review")}));
    EXPECT_EQ(issues[0].message, QStringLiteral("BADGSTIN is not a valid 15-character GSTIN format."));
    EXPECT_EQ(issues[4].reference, QStringLiteral("A-3"));
    EXPECT_EQ(issues[5].reference, QStringLiteral("PUR-7"));
    EXPECT_EQ(issues[6].reference, QStringLiteral("PUR-5"));
    // The reference of a duplicate purchase is the normalized pair, because no single purchase
    // number stands for both bills.
    EXPECT_EQ(issues[8].reference, QStringLiteral("27AAAAA0000A1Z5 / INV1"));
    EXPECT_EQ(issues[8].message, QStringLiteral("2 active purchase bills use this GSTIN/invoice combination."));
    // A missing HSN is a warning on a purchase, while on a sale it is an error.
    EXPECT_EQ(issues[9].severity, QStringLiteral("WARNING"));
    EXPECT_EQ(issues[9].message, QStringLiteral("Item has GST but no HSN/SAC."));
}

// A wrong check character only warns, and only on a GSTIN of the right form
// (one of another form is already an error).
TEST(GstFilingRulesTest, CheckCharacterWarningsOnCustomersAndSuppliers)
{
    struct Case {
        const char *name;
        const char *gstin;
        QList<GstIssue> expected;
    };
    const QString customer = QStringLiteral("Customer GSTIN check character");
    const QString supplier = QStringLiteral("Supplier GSTIN check character");
    // In the changed GSTIN the 6 and 7 have swapped places. Weights alternate between 1 and 2, so
    // 6x1 + 7x2 = 20 becomes 7x1 + 6x2 = 19; the weighted sum falls by one and the check character
    // moves one on, from B to C.
    const Case cases[] = {
        {"right check character", "29AABCK5678D1ZB", {}},
        {"typed in lower case", "29aabck5678d1zb", {}},
        {"one character changed",
         "29AABCK5768D1ZB",
         {{QStringLiteral("WARNING"), customer, QStringLiteral("GST-1"),
           QStringLiteral("29AABCK5768D1ZB: The check character of this GSTIN should be C, not B.")},
          {QStringLiteral("WARNING"), supplier, QStringLiteral("PUR-2"),
           QStringLiteral("29AABCK5768D1ZB: The check character of this GSTIN should be C, not B.")}}},
        {"wrong form is an error, not also a warning", "29AABCK5678D1YB", {}},
    };
    for (const Case &c : cases) {
        // The same GSTIN goes on an active bill, a cancelled bill and a purchase. A bad one must
        // warn twice, since the cancelled bill is not checked.
        const QList<GstIssue> issues =
            GstFilingRules::validationIssues({bill(1, "GST-1", c.gstin), bill(3, "GST-3", c.gstin, "CANCELLED")}, {},
                                             {purchase(2, text(c.gstin), text("S-1"))}, {});
        QList<GstIssue> warnings = issuesOfType(issues, customer);
        warnings.append(issuesOfType(issues, supplier));
        EXPECT_EQ(warnings, c.expected) << c.name;
    }
}

// One invoice is one supply: its lines carry IGST, or CGST and SGST, never
// both. Lines may come summed per HSN/SAC and rate.
TEST(GstFilingRulesTest, MixedHeadsOnOneInvoiceAreAnError)
{
    struct Case {
        const char *name;
        GstRows lines;
        QStringList expected; // references of the errors
    };
    const Case cases[] = {
        {"IGST only", {line(1, text("8471"), 100, 18, 0, 0, 18), line(1, text("8473"), 50, 18, 0, 0, 9)}, {}},
        {"CGST and SGST only", {line(1, text("8471"), 100, 18, 9, 9), line(1, text("8473"), 50, 18, 4.5, 4.5)}, {}},
        {"one IGST line among CGST/SGST lines",
         {line(1, text("8471"), 100, 18, 9, 9), line(1, text("8473"), 50, 18, 0, 0, 9)},
         {QStringLiteral("GST-1")}},
        {"IGST with only SGST",
         {line(1, text("8471"), 100, 9, 0, 9), line(1, text("8473"), 50, 18, 0, 0, 9)},
         {QStringLiteral("GST-1")}},
        {"a summed group holding both heads", {line(1, text("8471"), 200, 18, 9, 9, 18)}, {QStringLiteral("GST-1")}},
        {"heads split across two invoices",
         {line(1, text("8471"), 100, 18, 9, 9), line(2, text("8471"), 100, 18, 0, 0, 18)},
         {}},
        {"mixed on a cancelled invoice",
         {line(3, text("8471"), 100, 18, 9, 9), line(3, text("8473"), 50, 18, 0, 0, 9)},
         {}},
    };
    for (const Case &c : cases) {
        // Bill 2 carries the other head in the split case, and bill 3 is cancelled, so neither may
        // be named in any case.
        const QList<GstIssue> issues = GstFilingRules::validationIssues(
            {bill(1, "GST-1", kChecked), bill(2, "GST-2"), bill(3, "GST-3", nullptr, "CANCELLED")}, c.lines, {}, {});
        QStringList references;
        for (const GstIssue &issue : issuesOfType(issues, QStringLiteral("Mixed GST heads"))) {
            EXPECT_EQ(issue.severity, QStringLiteral("ERROR")) << c.name;
            references << issue.reference;
        }
        EXPECT_EQ(references, c.expected) << c.name;
    }
}

QStringList statuses(const QList<GstReconciliation> &results)
{
    QStringList list;
    for (const GstReconciliation &result : results)
        list << result.status;
    return list;
}

// Imported rows come first, in their own order, and then the purchases that no row matched. A
// difference of 0.50 in taxable value still matches. Where GST and taxable value both differ, the
// GST is reported: 87.5 + 87.5 = 175 against 180 gives 5.00.
TEST(GstFilingRulesTest, ReconciliationStatuses)
{
    const GstRows purchases = {
        purchase(1, text(kValid), text("INV-1")), // matched
        purchase(2, text(kValid), text("INV-2")), // GST off by 5 and taxable too
        purchase(3, text(kValid), text("INV-3")), // only value off
        purchase(4, text(kValid), text("INV-4")), // imported twice
        purchase(5, text(kValid), text("INV-5")), // not imported, has GST
        purchase(6, text(kValid), text("INV-6")), // not imported, no GST
        purchase(7, QVariant(), text("INV-7")),   // no GSTIN
        purchase(8, text(kValid), text(" ")),     // no invoice number
    };
    // Purchase 6 has no lines and so no GST to claim, which keeps it out of the results. Purchases
    // 7 and 8 have GST but lack half of the key, so they cannot be looked for in the 2B.
    const GstRows lines = {purchaseLine(1, 1000, 90, 90), purchaseLine(2, 1000, 90, 90), purchaseLine(3, 1000, 90, 90),
                           purchaseLine(4, 1000, 90, 90), purchaseLine(5, 1000, 90, 90), purchaseLine(7, 1000, 90, 90),
                           purchaseLine(8, 1000, 90, 90)};
    const GstRows rows = {
        imported(" 33abcde1234f1z5", "inv - 1", 1000.5, 90, 90, 1180),
        imported(kValid, "INV-2", 990, 87.5, 87.5, 1180),
        imported(kValid, "INV-3", 1000, 90, 90, 1100),
        imported(kValid, "INV-4", 1000, 90, 90, 1180),
        imported(kValid, "inv-4", 1000, 90, 90, 1180),
        imported(kValid, "INV-99", 1000, 90, 90, 1180),
    };
    const QList<GstReconciliation> results = GstFilingRules::reconcile2B(rows, purchases, lines);
    EXPECT_EQ(statuses(results),
              (QStringList{QStringLiteral("Matched"), QStringLiteral("GST mismatch"), QStringLiteral("Amount mismatch"),
                           QStringLiteral("Duplicate"), QStringLiteral("Duplicate"), QStringLiteral("Missing in ERP"),
                           QStringLiteral("Missing in 2B")}));
    // The key joins the normalized GSTIN and invoice number with a bar, so differences in case and
    // spacing do not prevent a match.
    EXPECT_EQ(results[0].key, QStringLiteral("33ABCDE1234F1Z5|INV-1"));
    EXPECT_EQ(results[0].imported->value(QStringLiteral("gstin")).toString(), QStringLiteral("33ABCDE1234F1Z5"));
    EXPECT_EQ(results[0].erp->totals.gst, 180.0);
    EXPECT_EQ(results[1].message, QStringLiteral("GST differs by 5.00."));
    // A duplicate still carries the purchase it matches, and that purchase is not reported as
    // missing in 2B.
    EXPECT_TRUE(results[3].erp.has_value());
    EXPECT_FALSE(results[5].erp.has_value());
    EXPECT_EQ(results[6].key, QStringLiteral("33ABCDE1234F1Z5|INV-5"));
    EXPECT_FALSE(results[6].imported.has_value());
}

// Of two active purchases with one key the later row wins, so the imported 500 with 90 tax matches
// purchase 2, and 1000 with 180 tax does not. The earlier purchase gives no row of its own,
// because its key was found.
TEST(GstFilingRulesTest, ReconciliationComparesTheLaterOfTwoPurchasesWithOneKey)
{
    const GstRows purchases = {purchase(1, text(kValid), text("INV-1")), purchase(2, text(kValid), text("inv-1"))};
    const GstRows lines = {purchaseLine(1, 1000, 90, 90), purchaseLine(2, 500, 45, 45)};
    const QList<GstReconciliation> later =
        GstFilingRules::reconcile2B({imported(kValid, "INV-1", 500, 45, 45, 1180)}, purchases, lines);
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later[0].status, QStringLiteral("Matched"));
    EXPECT_EQ(later[0].erp->purchase.id, 2);
    const QList<GstReconciliation> earlier =
        GstFilingRules::reconcile2B({imported(kValid, "INV-1", 1000, 90, 90, 1180)}, purchases, lines);
    EXPECT_EQ(earlier[0].status, QStringLiteral("GST mismatch"));
    // A cancelled purchase takes no part.
    GstRows cancelled = purchases;
    // With the later purchase cancelled, the same key leads to purchase 1 and its 180 of GST.
    cancelled[1].insert(QStringLiteral("bill_status"), QStringLiteral("CANCELLED"));
    EXPECT_EQ(GstFilingRules::reconcile2B({imported(kValid, "INV-1", 1000, 90, 90, 1180)}, cancelled, lines)[0].status,
              QStringLiteral("Matched"));
}

// The page reconciles with its purchases' lines already grouped: the same
// statuses, keys and sums as from the lines, where a purchase's lines lie
// apart, one has no lines and one is cancelled.
TEST(GstFilingRulesTest, ReconciliationFromGroupedLinesGivesWhatTheLinesGive)
{
    QVariantMap cancelledRow = purchase(4, text(kValid), text("INV-4"));
    cancelledRow.insert(QStringLiteral("bill_status"), QStringLiteral("CANCELLED"));
    const GstPurchases purchases = GstTypedRows::purchases({
        purchase(1, text(kValid), text("INV-1")),
        purchase(2, text(kValid), text("INV-2")),
        purchase(3, text(kValid), text("INV-3")),
        cancelledRow,
        purchase(5, text(kValid), text("INV-5")),
    });
    // Purchase 1's lines lie apart and add up to 600 + 400.1 = 1000.1 taxable and 90.05 + 90 tax,
    // the amounts imported. Purchase 3 has no lines, and purchase 4 has one although it is
    // cancelled.
    const GstLines lines = GstTypedRows::purchaseItems(
        {purchaseLine(1, 600, 54, 54), purchaseLine(2, 1000, 90, 90), purchaseLine(1, 400.1, 36.05, 36),
         purchaseLine(4, 10, 1, 1), purchaseLine(2, 0.3, 0.1, 0.2, 0.7), purchaseLine(5, 100, 9, 9)});
    const GstRows rows = {imported(kValid, "INV-1", 1000.1, 90.05, 90, 1180), imported(kValid, "INV-2", 5, 1, 1, 9),
                          imported(kValid, "INV-4", 10, 1, 1, 1180), imported(kValid, "INV-9", 1, 1, 1, 1)};
    const QList<GstReconciliation> fromLines = GstFilingRules::reconcile2B(rows, purchases, lines);
    const QList<GstReconciliation> fromGroups = GstFilingRules::reconcile2B(rows, purchases, GstLineGroups(lines));
    ASSERT_EQ(fromGroups.size(), fromLines.size());
    for (qsizetype i = 0; i < fromLines.size(); ++i) {
        const GstReconciliation &line = fromLines.at(i);
        const GstReconciliation &group = fromGroups.at(i);
        EXPECT_EQ(group.status, line.status) << i;
        EXPECT_EQ(group.message, line.message) << i;
        EXPECT_EQ(group.key, line.key) << i;
        // Has to hold before the totals are read: reading an empty optional is undefined.
        ASSERT_EQ(group.erp.has_value(), line.erp.has_value()) << i;
        if (line.erp) {
            EXPECT_EQ(group.erp->purchase.id, line.erp->purchase.id) << i;
            // The sums are compared exactly, not nearly. Values such as 0.1 and 0.7 have no exact
            // binary form, so adding a purchase's lines in another order could change the last bit
            // and fail here.
            for (const auto head : {&GstTaxTotals::taxable, &GstTaxTotals::cgst, &GstTaxTotals::sgst,
                                    &GstTaxTotals::igst, &GstTaxTotals::gst})
                EXPECT_EQ(group.erp->totals.*head, line.erp->totals.*head) << i;
        }
    }
    EXPECT_EQ(statuses(fromGroups),
              (QStringList{QStringLiteral("Matched"), QStringLiteral("GST mismatch"), QStringLiteral("Missing in ERP"),
                           QStringLiteral("Missing in ERP"), QStringLiteral("Missing in 2B")}));
}

} // namespace
} // namespace erp
