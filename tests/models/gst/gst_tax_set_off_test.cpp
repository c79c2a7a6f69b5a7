#include "models/gst/gst_tax_set_off.h"

#include <gtest/gtest.h>

namespace erp {

// Found by gtest through the type's namespace.
void PrintTo(const GstHeads &heads, std::ostream *out)
{
    *out << "{IGST " << heads.igst << ", CGST " << heads.cgst << ", SGST " << heads.sgst << "}";
}

namespace {

// Heads in the order IGST, CGST, SGST, in paise.
struct SetOffCase {
    const char *name;
    GstHeads output;
    GstHeads credit;
    GstHeads payable;
    GstHeads carried;
};

constexpr qint64 r(qint64 rupees)
{
    return rupees * 100;
}

TEST(GstTaxSetOffTest, CreditIsSetOffInTheOrderOfTheLaw)
{
    const SetOffCase cases[] = {
        // Output 0/900/900 against credit 300/1000/400. IGST credit has no
        // IGST to pay; CGST credit 1000 covers CGST 900 and its 100 may go
        // only to IGST (none), so it is carried. SGST credit 400 leaves 500;
        // the IGST credit 300 goes there: SGST 200 payable.
        {"worked example", {0, r(900), r(900)}, {r(300), r(1000), r(400)}, {0, 0, r(200)}, {0, r(100), 0}},
        // IGST credit 1000 pays IGST 500; its 500 left goes where own credit
        // falls short: CGST 300 - 100 = 200, SGST 300 - 0 = 300. The CGST
        // credit 100 pays the rest of CGST. Nothing payable, nothing carried.
        {"igst credit to both heads", {r(500), r(300), r(300)}, {r(1000), r(100), 0}, {0, 0, 0}, {0, 0, 0}},
        // No IGST credit. CGST credit 700 pays CGST 200, its 500 goes to
        // IGST 1000 (500 left); SGST credit 100 pays SGST 100 of 200, so
        // none is left for IGST: IGST 500 and SGST 100 payable.
        {"cgst credit to igst", {r(1000), r(200), r(200)}, {0, r(700), r(100)}, {r(500), 0, r(100)}, {0, 0, 0}},
        // CGST credit 400 pays CGST 100 and 300 of IGST 600; only then SGST
        // credit 500 pays SGST 100 and the last 300 of IGST; 100 of SGST
        // credit is carried.
        {"sgst credit to igst after cgst", {r(600), r(100), r(100)}, {0, r(400), r(500)}, {0, 0, 0}, {0, 0, r(100)}},
        // CGST credit never pays SGST: SGST 500 stays payable, CGST credit
        // 800 is carried.
        {"no cgst for sgst", {0, 0, r(500)}, {0, r(800), 0}, {0, 0, r(500)}, {0, r(800), 0}},
        // SGST credit never pays CGST either.
        {"no sgst for cgst", {0, r(500), 0}, {0, 0, r(800)}, {0, r(500), 0}, {0, 0, r(800)}},
        // IGST credit 300 against shortfalls CGST 900 - 700 = 200 and SGST
        // 900 - 500 = 400: 200 to CGST, 100 to SGST. CGST credit 700 pays
        // the CGST 700 left, SGST credit 500 pays 500 of the SGST 800 left:
        // SGST 300 payable. (All 300 to CGST would leave SGST 400 payable.)
        {"igst split by shortfall", {0, r(900), r(900)}, {r(300), r(700), r(500)}, {0, 0, r(300)}, {0, 0, 0}},
        // IGST credit 1000 beyond both shortfalls (none) must still be used
        // first: 400 to CGST, 400 to SGST, 200 carried; the own credits of
        // 400 each are carried instead.
        {"igst used up first", {0, r(400), r(400)}, {r(1000), r(400), r(400)}, {0, 0, 0}, {r(200), r(400), r(400)}},
        // Output below 0 owes nothing; CGST credit below 0 (a return
        // reversing 200 of credit) is owed on top of CGST 500: CGST 700;
        // SGST 500 less credit 300: 200.
        {"reversals and credit notes", {-r(100), r(500), r(500)}, {0, -r(200), r(300)}, {0, r(700), r(200)}, {0, 0, 0}},
        // Paise stay paise: IGST credit 0.01 pays the last paisa of SGST.
        {"paise", {0, 12345, 12346}, {1, 12345, 12345}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const SetOffCase &c : cases) {
        const GstSetOff result = GstTaxSetOff::settle(c.output, c.credit);
        EXPECT_EQ(result.payable, c.payable) << c.name;
        EXPECT_EQ(result.carriedForward, c.carried) << c.name;
        // Every head's due is paid by credit or cash, and every credit is
        // used or carried.
        const auto due = [](qint64 output, qint64 credit) {
            return std::max<qint64>(0, output) + std::max<qint64>(0, -credit);
        };
        EXPECT_EQ(due(c.output.igst, c.credit.igst), result.payable.igst + result.igstCreditUsed.igst +
                                                         result.cgstCreditUsed.igst + result.sgstCreditUsed.igst)
            << c.name;
        EXPECT_EQ(due(c.output.cgst, c.credit.cgst),
                  result.payable.cgst + result.igstCreditUsed.cgst + result.cgstCreditUsed.cgst)
            << c.name;
        EXPECT_EQ(due(c.output.sgst, c.credit.sgst),
                  result.payable.sgst + result.igstCreditUsed.sgst + result.sgstCreditUsed.sgst)
            << c.name;
        EXPECT_EQ(std::max<qint64>(0, c.credit.igst), result.igstCreditUsed.sum() + result.carriedForward.igst)
            << c.name;
        EXPECT_EQ(std::max<qint64>(0, c.credit.cgst), result.cgstCreditUsed.sum() + result.carriedForward.cgst)
            << c.name;
        EXPECT_EQ(std::max<qint64>(0, c.credit.sgst), result.sgstCreditUsed.sum() + result.carriedForward.sgst)
            << c.name;
        EXPECT_EQ(result.cgstCreditUsed.sgst, 0) << c.name;
        EXPECT_EQ(result.sgstCreditUsed.cgst, 0) << c.name;
    }
}

} // namespace
} // namespace erp
