/*
 * Checks the recalculation of an invoice from its lines, discount, bill type and money already
 * received. calculate takes the bill and a list of lines, writes the computed figures back into
 * those lines and returns the totals, so tests read results from both places. It throws StateError
 * instead of returning when the list is empty or the new total falls below what was received.
 * Rates include tax, and the discount is taken off before the tax is split out.
 */
#include "models/sales/invoice_recalculation.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

using namespace erp;

namespace {

InvoiceRecalculation::Line line(qint64 quantity, double rate, double gst = 18.0)
{
    InvoiceRecalculation::Line item;
    item.quantity = quantity;
    item.rate = rate;
    item.gstPercentage = gst;
    return item;
}

// The defaults describe a bill with no GST type, discount, job card or payment, so a call names
// only what its case is about.
InvoiceRecalculation::Bill bill(const char *type, const char *gstType = "", double discount = 0.0, bool jobCard = false,
                                double received = 0.0)
{
    InvoiceRecalculation::Bill input;
    input.billType = QString::fromLatin1(type);
    input.gstType = QString::fromLatin1(gstType);
    input.discount = discount;
    input.hasJobCard = jobCard;
    input.received = received;
    return input;
}

// The first six figures belong to the first line, after its share of the discount; the last three
// belong to the whole bill.
struct Expected {
    double lineTotal, lineTaxable, cgst, sgst, igst, lineGst;
    double subtotal, discount, grandTotal;
};

struct RecalculationCase {
    const char *name;
    InvoiceRecalculation::Bill bill;
    QList<InvoiceRecalculation::Line> lines;
    Expected first;
};

// The discount scales each line by the same factor: 4 x 100 + 600 = 1000 less 100 gives 0.9, so
// the first line drops from 400 to 360. It is held between 0 and the gross, so 5000 off 1000
// leaves a total of 0, not a negative one. For an 18 % line, 900 / 1.18 is about 762.71, with
// about 68.64 for each half of the tax. With a job card the subtotal is instead the gross before
// discount, 1000.
TEST(InvoiceRecalculationTest, SplitsTaxOutOfInclusiveRatesAndSpreadsTheDiscount)
{
    const QList<RecalculationCase> cases = {
        {"intra-state GST line", bill("GST"), {line(2, 118.0)}, {236, 200, 18, 18, 0, 18, 200, 0, 236}},
        {"inter-state GST line", bill("GST", "IGST"), {line(2, 118.0)}, {236, 200, 0, 0, 36, 18, 200, 0, 236}},
        {"IGST only counts on a GST bill", bill("BILL", "IGST"), {line(2, 118.0)}, {236, 236, 0, 0, 0, 0, 236, 0, 236}},
        {"non-GST lines at 0 %", bill("BILL"), {line(1, 500.0, 28.0)}, {500, 500, 0, 0, 0, 0, 500, 0, 500}},
        {"bill type compares exactly", bill("gst"), {line(1, 118.0)}, {118, 118, 0, 0, 0, 0, 118, 0, 118}},
        {"discount 100 on gross 1000 scales by 0.9",
         bill("BILL", "", 100.0),
         {line(4, 100.0, 0.0), line(1, 600.0, 0.0)},
         {360, 360, 0, 0, 0, 0, 900, 100, 900}},
        {"discount above the gross is the gross",
         bill("BILL", "", 5000.0),
         {line(1, 1000.0, 0.0)},
         {0, 0, 0, 0, 0, 0, 0, 1000, 0}},
        {"negative discount is 0",
         bill("BILL", "", -50.0),
         {line(1, 1000.0, 0.0)},
         {1000, 1000, 0, 0, 0, 0, 1000, 0, 1000}},
        {"service invoice subtotal is the gross",
         bill("GST", "", 100.0, true),
         {line(1, 1000.0, 18.0)},
         {900, 900 / 1.18, 900 / 1.18 * 0.09, 900 / 1.18 * 0.09, 0, 18, 1000, 100, 900}},
        {"ordinary GST bill subtotal is the taxable sum",
         bill("GST", "", 100.0, false),
         {line(1, 1000.0, 18.0)},
         {900, 900 / 1.18, 900 / 1.18 * 0.09, 900 / 1.18 * 0.09, 0, 18, 900 / 1.18, 100, 900}},
    };
    for (const RecalculationCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const and calculate fills in its results line by line, so it needs a copy
        // it can change.
        QList<InvoiceRecalculation::Line> lines = c.lines;
        const InvoiceRecalculation::Totals totals = InvoiceRecalculation::calculate(c.bill, lines);
        const InvoiceRecalculation::Line &first = lines.first();
        EXPECT_NEAR(first.total, c.first.lineTotal, 1e-9);
        EXPECT_NEAR(first.taxableAmount, c.first.lineTaxable, 1e-9);
        EXPECT_NEAR(first.cgst, c.first.cgst, 1e-9);
        EXPECT_NEAR(first.sgst, c.first.sgst, 1e-9);
        EXPECT_NEAR(first.igst, c.first.igst, 1e-9);
        // The rate is an output too: a line entered at 28 % comes back with 0 when the bill
        // carries no GST.
        EXPECT_DOUBLE_EQ(first.gstPercentage, c.first.lineGst);
        EXPECT_NEAR(totals.subtotal, c.first.subtotal, 1e-9);
        EXPECT_DOUBLE_EQ(totals.discount, c.first.discount);
        EXPECT_NEAR(totals.grandTotal, c.first.grandTotal, 1e-9);
        EXPECT_NEAR(totals.gstTotal, totals.cgst + totals.sgst + totals.igst, 1e-12);
        // Nothing was received in these cases, and that means DUE even where the discount brings
        // the total down to 0.
        EXPECT_EQ(totals.paymentStatus, QStringLiteral("DUE"));
    }
}

// 500 has been received. A total of 499.99 is 0.01 short, which is tolerated: the bill is PAID and
// the balance is 0, not -0.01. At 499.98 the gap is 0.02 and the change is refused. A total of 800
// leaves 300 open.
TEST(InvoiceRecalculationTest, RefusesATotalBelowTheMoneyReceived)
{
    struct Received {
        const char *name;
        double lineAmount;
        QString failure;
        QString status;
        double balance;
    };
    const QList<Received> cases = {
        {"one paisa too low is refused", 499.98, InvoiceRecalculation::kBelowReceived, {}, 0.0},
        {"within the tolerance is paid", 499.99, {}, QStringLiteral("PAID"), 0.0},
        {"more than received is partial", 800.0, {}, QStringLiteral("PARTIAL"), 300.0},
    };
    for (const Received &c : cases) {
        SCOPED_TRACE(c.name);
        QList<InvoiceRecalculation::Line> lines = {line(1, c.lineAmount, 0.0)};
        try {
            const auto totals = InvoiceRecalculation::calculate(bill("BILL", "", 0.0, false, 500.0), lines);
            // Reaching this point is right only for rows that expect no failure. An unexpected
            // throw is caught as well, since its message would be compared with an empty text.
            EXPECT_TRUE(c.failure.isEmpty());
            EXPECT_EQ(totals.paymentStatus, c.status);
            EXPECT_NEAR(totals.balanceAmount, c.balance, 1e-9);
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), c.failure);
        }
    }
    // An invoice without lines is refused outright rather than totalled to 0.
    QList<InvoiceRecalculation::Line> none;
    try {
        InvoiceRecalculation::calculate(bill("GST"), none);
        ADD_FAILURE() << "no lines were accepted";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), InvoiceRecalculation::kNoItems);
    }
}

} // namespace
