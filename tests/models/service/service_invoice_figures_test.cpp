/*
 * Checks the arithmetic behind a service invoice: line amounts that already include GST go in, and
 * subtotal, discount share, extracted tax, grand total, balance and payment status come out. The
 * helpers line() and state() build the page state, a Figures object is constructed from it, and
 * the tests read the results through its getters. Discount and money received travel as typed
 * text, so turning them into numbers is part of what is tested. Further tests cover the refusal
 * messages, the rows written for a saved bill, the financial year and the conversion of job card
 * rows into lines.
 */
#include "models/service/service_invoice_figures.h"
#include "models/service/service_invoice_lines.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace erp {
namespace {

using Figures = ServiceInvoiceFigures;
using test::row;
using test::text;

// A line as the page holds it; no rate means the line has none of its own.
QVariantMap line(const char *description, QVariant qty, QVariant rate, std::optional<double> gst = std::nullopt,
                 const char *hsn = "998719")
{
    // The gst_percentage key is present even without a rate, but then holds an invalid QVariant.
    // That keeps "not entered" apart from an explicit 0.0, which is a valid rate. The HSN code has
    // a filled default, so a test that needs it missing passes an empty string.
    return row({{"source", text("part")},
                {"description", text(description)},
                {"qty", qty},
                {"rate", rate},
                {"hsn_code", text(hsn)},
                {"gst_percentage", gst ? QVariant(*gst) : QVariant()}});
}

// Discount and received stay text because the page state holds what was typed, while the advance
// is already a number. The braces fill State by position, so the order here has to follow the
// order State expects; swapping the two texts would still compile.
Figures::State state(QList<QVariantMap> lines, const QString &billType, const QString &gstType, double rate,
                     const char *discount, const char *received, double advance)
{
    return {std::move(lines), billType, gstType, rate, QString::fromUtf8(discount), QString::fromUtf8(received),
            advance};
}

// The expected gst is the whole tax. It equals twice cgst on a split bill, equals igst on an
// inter-state bill, and is 0 on a plain one.
struct FigureCase {
    const char *name;
    Figures::State state;
    double subtotal;
    double taxable;
    double gst;
    double cgst;
    double igst;
    double grandTotal;
    double advanceApplied;
    double balance;
    const char *status;
};

TEST(ServiceInvoiceFiguresTest, TotalsFollowTheLinesDiscountTaxAndAdvance)
{
    const QString gst = Figures::kGst;
    const QString plain = Figures::kNonGst;
    const QString split = Figures::kCgstSgst;
    const QString igst = Figures::kIgst;
    // Amounts include GST, so 1180 at 18 % gives 1180 / 1.18 = 1000 taxable and 180 tax, split 90
    // + 90 or kept whole as IGST. The cable's own 5 % replaces the page's 18: 2 x 525 = 1050, 1050
    // / 1.05 = 1000, tax 50, halves of 25. On the plain bill 1180 + 20 less the 200 discount
    // leaves 1000 with no tax taken out. The part-paid row leaves 1000 - 400 - 250.50 = 349.50.
    const std::vector<FigureCase> cases = {
        {"one 1180 line at 18 % split", state({line("Camera", 1, 1180.0)}, gst, split, 18, "", "", 0), 1180, 1000, 180,
         90, 0, 1180, 0, 1180, "Unpaid"},
        {"one 1180 line at 18 % inter-state", state({line("Camera", 1, 1180.0)}, gst, igst, 18, "", "", 0), 1180, 1000,
         180, 0, 180, 1180, 0, 1180, "Unpaid"},
        {"the line's own rate wins over the page rate",
         state({line("Cable", 2, 525.0, 5.0)}, gst, split, 18, "", "", 0), 1050, 1000, 50, 25, 0, 1050, 0, 1050,
         "Unpaid"},
        {"a plain bill keeps no tax and needs no HSN",
         state({line("Camera", 1, 1180.0, std::nullopt, ""), line("Visit", 1, 20.0)}, plain, split, 18, "200", "", 0),
         1200, 1000, 0, 0, 0, 1000, 0, 1000, "Unpaid"},
        {"an advance of 0.01 counts as none", state({line("Camera", 1, 1180.0)}, gst, split, 18, "", "", 0.01), 1180,
         1000, 180, 90, 0, 1180, 0, 1180, "Unpaid"},
        {"5000 advance on a 3000 total applies 3000",
         state({line("Repair", 1, 3000.0, 0.0)}, gst, split, 18, "", "", 5000), 3000, 3000, 0, 0, 0, 3000, 3000, 0,
         "Paid"},
        {"advance and money now part-pay", state({line("Repair", 2, 500.0, 0.0)}, gst, split, 18, "", "250.50", 400),
         1000, 1000, 0, 0, 0, 1000, 400, 349.5, "Partially Paid"},
        {"letters typed as amounts count as 0",
         state({line("Repair", 1, 1000.0, 0.0)}, gst, split, 18, "ten", "abc", 0), 1000, 1000, 0, 0, 0, 1000, 0, 1000,
         "Unpaid"},
    };
    for (const FigureCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Figures figures(c.state);
        // The subtotal is taken before the discount: the plain bill shows 1200 here and 1000 as
        // its grand total.
        EXPECT_NEAR(figures.subtotal(), c.subtotal, 1e-9);
        EXPECT_NEAR(figures.taxableAmount(), c.taxable, 1e-9);
        EXPECT_NEAR(figures.gstAmount(), c.gst, 1e-9);
        EXPECT_NEAR(figures.cgst(), c.cgst, 1e-9);
        // SGST has no column of its own because it is the other half of the split, so it must
        // match the CGST figure, including 0 on inter-state and plain bills.
        EXPECT_NEAR(figures.sgst(), c.cgst, 1e-9);
        EXPECT_NEAR(figures.igst(), c.igst, 1e-9);
        EXPECT_NEAR(figures.grandTotal(), c.grandTotal, 1e-9);
        // The advance applied is capped at the grand total: 5000 against 3000 applies 3000 and the
        // balance stops at 0 instead of reaching -2000. An advance of 0.01 is treated as 0, so the
        // full 1180 stays due.
        EXPECT_NEAR(figures.advanceApplied(), c.advanceApplied, 1e-9);
        EXPECT_NEAR(figures.balance(), c.balance, 1e-9);
        // The status follows the money: nothing paid is "Unpaid", a balance of 0 is "Paid", and
        // 349.50 left of 1000 is "Partially Paid".
        EXPECT_EQ(figures.paymentStatusFromAmount(), QString::fromUtf8(c.status));
        // GST is extracted from the lines, never added on top.
        EXPECT_NEAR(figures.taxableAmount() + figures.gstAmount(), figures.grandTotal(), 1e-9);
    }
}

TEST(ServiceInvoiceFiguresTest, DiscountIsSpreadOverTheLinesByAmount)
{
    struct Case {
        const char *name;
        const char *discount;
        double first;
        double second;
    };
    // The lines are 600 and 4 x 100 = 400, so a discount of 100 is shared 60 to 40 and leaves 540
    // and 360. For the spread the discount is held between 0 and the items total: 1500 brings both
    // lines to 0 and no lower, and -50 leaves them untouched.
    const Case cases[] = {
        {"100 on 600 and 400", "100", 540, 360},
        {"no discount keeps the amounts", "0", 600, 400},
        {"more than the items total leaves nothing", "1500", 0, 0},
        {"a negative discount reduces nothing", "-50", 600, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Figures figures(state({line("Camera", 1, 600.0, 0.0), line("Cable", 4, 100.0, 0.0)}, Figures::kGst,
                                    Figures::kCgstSgst, 18, c.discount, "", 0));
        EXPECT_NEAR(figures.discountedGross(0), c.first, 1e-9);
        EXPECT_NEAR(figures.discountedGross(1), c.second, 1e-9);
        EXPECT_NEAR(figures.grandTotal(), c.first + c.second, 1e-9);
        // The discount row shows what was typed.
        EXPECT_NEAR(figures.discount(), QString::fromUtf8(c.discount).toDouble(), 1e-9);
    }
}

TEST(ServiceInvoiceFiguresTest, PreviewAndSaveRefuseLinesAndDiscountsTheBillCannotCarry)
{
    struct Case {
        const char *name;
        QList<QVariantMap> lines;
        QString billType;
        const char *discount;
        const char *error;
    };
    // On a GST invoice a part needs its own HSN and rate. The page rate of 18 is passed in the
    // second case too, yet the missing line rate is still refused; a plain bill asks for neither.
    // The discount limit is inclusive: against 2 x 100 = 200, a discount of 200 passes and 200.01
    // does not.
    const Case cases[] = {
        {"a part without HSN on a GST invoice",
         {line("Hard disk", 1, 3000.0, std::nullopt, "")},
         Figures::kGst,
         "",
         "Hard disk: Enter HSN/SAC for every GST invoice item."},
        {"a part without a rate on a GST invoice",
         {line("Hard disk", 1, 3000.0)},
         Figures::kGst,
         "",
         "Hard disk: Enter a GST rate between 0 and 100 for every GST invoice item (0 is allowed)."},
        {"the same part on a plain bill", {line("Hard disk", 1, 3000.0, std::nullopt, "")}, Figures::kNonGst, "", ""},
        {"a fractional quantity",
         {line("Cable", 1.5, 100.0, 18.0)},
         Figures::kGst,
         "",
         "Cable: quantity must be a whole number above 0."},
        {"a labour line of quantity 0",
         {line("Visit", 0, 900.0, 18.0)},
         Figures::kGst,
         "",
         "Visit: quantity must be a whole number above 0."},
        {"a negative discount", {line("Cable", 2, 100.0, 18.0)}, Figures::kGst, "-1", "Discount cannot be negative."},
        {"a discount above the items total",
         {line("Cable", 2, 100.0, 18.0)},
         Figures::kGst,
         "200.01",
         "Discount cannot exceed the items total."},
        {"a discount of the whole total", {line("Cable", 2, 100.0, 18.0)}, Figures::kGst, "200", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Figures figures(state(c.lines, c.billType, Figures::kCgstSgst, 18, c.discount, "", 0));
        // No error comes back as an empty optional, which value_or turns into an empty string to
        // match the "" in the table.
        EXPECT_EQ(figures.linesError().value_or(QString()), QString::fromUtf8(c.error));
    }
}

TEST(ServiceInvoiceFiguresTest, LabelsNameThePageRateWhateverTheLinesCarry)
{
    // The label halves the page rate, 18 to 9.00, while the amount uses the line's 5 %: 105 / 1.05
    // = 100, tax 5, CGST 2.5. Label and amount can therefore disagree when a line has its own
    // rate.
    const Figures split(state({line("Cable", 1, 105.0, 5.0)}, Figures::kGst, Figures::kCgstSgst, 18, "", "", 0));
    EXPECT_EQ(split.cgstLabel(), QStringLiteral("CGST 9.00%"));
    EXPECT_EQ(split.sgstLabel(), QStringLiteral("SGST 9.00%"));
    EXPECT_NEAR(split.cgst(), 2.5, 1e-9);
    // Inter-state tax is not halved, so the label shows the full page rate of 28 and the amount is
    // the whole 5.
    const Figures inter(state({line("Cable", 1, 105.0, 5.0)}, Figures::kGst, Figures::kIgst, 28, "", "", 0));
    EXPECT_EQ(inter.igstLabel(), QStringLiteral("IGST 28.00%"));
    EXPECT_NEAR(inter.igst(), 5.0, 1e-9);
}

TEST(ServiceInvoiceFiguresTest, FinancialYearTurnsOnTheFirstOfApril)
{
    struct Case {
        QDate date;
        const char *year;
    };
    // January to March belong to the year that began the April before, so 10 February 2026 gives
    // 2025-26. The second part is the last two digits of the following year, padded to two: 2099
    // is followed by 2100, which prints as "00".
    const Case cases[] = {{QDate(2027, 3, 31), "2026-27"},
                          {QDate(2027, 4, 1), "2027-28"},
                          {QDate(2026, 2, 10), "2025-26"},
                          {QDate(2099, 12, 31), "2099-00"}};
    for (const Case &c : cases)
        EXPECT_EQ(Figures::financialYear(c.date), QString::fromUtf8(c.year)) << c.date.toString().toStdString();
}

TEST(ServiceInvoiceFiguresTest, JobCardRowsBecomeLines)
{
    struct Case {
        const char *name;
        QVariantMap labour;
        const char *description;
        double qty;
        double rate;
    };
    // The rate is worked back from the row's total: 900 / 2 = 450. With quantity 0 there is
    // nothing to divide by, so the total itself becomes the rate and the 0 is kept. The amount
    // stands in when the total is missing, 300 / 3 = 100, and a bare row becomes one unit of
    // "Labour".
    const Case cases[] = {
        {"quantity 2 and total 900", row({{"description", text("Wiring")}, {"quantity", 2}, {"total", 900.0}}),
         "Wiring", 2, 450},
        {"quantity 0 keeps the total", row({{"description", text("Visit")}, {"quantity", 0}, {"total", 900.0}}),
         "Visit", 0, 900},
        {"amount when no total", row({{"description", text("Visit")}, {"quantity", 3}, {"amount", 300.0}}), "Visit", 3,
         100},
        {"no description or quantity", row({{"total", 250.0}}), "Labour", 1, 250},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap made = ServiceInvoiceLines::fromLabour(c.labour);
        EXPECT_EQ(made.value(QStringLiteral("description")).toString(), QString::fromUtf8(c.description));
        EXPECT_DOUBLE_EQ(made.value(QStringLiteral("qty")).toDouble(), c.qty);
        EXPECT_DOUBLE_EQ(made.value(QStringLiteral("rate")).toDouble(), c.rate);
        EXPECT_TRUE(ServiceInvoiceLines::isLabour(made));
    }

    // This part has neither a unit nor a GST rate, so the unit falls back to NOS and the GST text
    // says "Required".
    const QVariantMap part = ServiceInvoiceLines::fromPart(row({{"id", 7},
                                                                {"product_id", 3},
                                                                {"product_name", text("Hard disk")},
                                                                {"quantity", 2},
                                                                {"rate", 3000.0},
                                                                {"serial_number", text(" HD-1 ")}}));
    EXPECT_EQ(part.value(QStringLiteral("unit")).toString(), QStringLiteral("NOS"));
    EXPECT_EQ(ServiceInvoiceLines::gstText(part), QStringLiteral("Required"));
    EXPECT_EQ(ServiceInvoiceLines::serialDisplay(part), QStringLiteral("HD-1"));
    // A list of serials is trimmed entry by entry, blanks are dropped and the rest joined with a
    // comma.
    const QVariantMap listed =
        row({{"serial_numbers", QVariantList{text(" A1 "), text(""), text("B2")}}, {"gst_percentage", 18.0}});
    EXPECT_EQ(ServiceInvoiceLines::serialDisplay(listed), QStringLiteral("A1, B2"));
    EXPECT_EQ(ServiceInvoiceLines::gstText(listed), QStringLiteral("18.0"));
}

TEST(ServiceInvoiceFiguresTest, SavedLinesKeepTheRateBeforeDiscountAndTheTotalAfter)
{
    // The camera line is 2 x 1180 = 2360 and the visit is free, so the whole 236 discount, a
    // tenth, falls on the camera. Its total becomes 2124, of which 2124 / 1.18 = 1800 is taxable,
    // and the 324 tax splits into 162 each.
    const Figures figures(state({line("Camera", 2, 1180.0, 18.0), line("Visit", 1, 0.0, 0.0)}, Figures::kGst,
                                Figures::kCgstSgst, 18, "236", "", 0));
    const QList<QVariantMap> rows = figures.billItemRows(42);
    // Stops the test here on a wrong count, because rows.at() below needs both indexes to exist.
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap &camera = rows.at(0);
    EXPECT_EQ(camera.value(QStringLiteral("bill_id")).toLongLong(), 42);
    EXPECT_EQ(camera.value(QStringLiteral("quantity")).toLongLong(), 2);
    EXPECT_DOUBLE_EQ(camera.value(QStringLiteral("rate")).toDouble(), 1180.0);
    EXPECT_NEAR(camera.value(QStringLiteral("total")).toDouble(), 2124.0, 1e-9);
    EXPECT_NEAR(camera.value(QStringLiteral("taxable_amount")).toDouble(), 1800.0, 1e-9);
    EXPECT_NEAR(camera.value(QStringLiteral("cgst")).toDouble(), 162.0, 1e-9);
    EXPECT_NEAR(camera.value(QStringLiteral("igst")).toDouble(), 0.0, 1e-9);
    // A line worth 0 is still saved as a row; it takes no share of the discount.
    const QVariantMap &visit = rows.at(1);
    EXPECT_DOUBLE_EQ(visit.value(QStringLiteral("gst_percentage")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(visit.value(QStringLiteral("total")).toDouble(), 0.0);
}

} // namespace
} // namespace erp
