/*
 * Checks the loan arithmetic against figures worked out beforehand: the monthly instalment and
 * total interest for a loan type, the split of one instalment into principal and interest, and the
 * instalment to schedule when one may already be stored. Each test runs a table of cases through
 * static functions of LoanEmiRules, so no state passes between cases. Bad or missing input is part
 * of the tables and must give a defined amount, not an error or a NaN.
 */
#include "models/loans/loan_emi_rules.h"

#include "support/rule_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace erp {
namespace {

using test::row;

// Rounds to two decimals for comparison only; the functions themselves return unrounded values.
QString two(double value)
{
    return QString::number(value, 'f', 2);
}

struct EmiCase {
    const char *name;
    const char *type;
    double tenure;
    double rate;
    double principal;
    const char *emi;
    const char *interest;
};

TEST(LoanEmiRulesTest, InstalmentAndInterestFollowTheInterestType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rates are yearly percentages and tenures are months. Flat: 600 * 12% for one year is 72, and
    // (600 + 72) / 12 = 56. Reducing: at 1% a month the instalment is about 53.309, twelve of them
    // come to 639.71, and less 600 that leaves 39.71. Using the rounded 53.31 would give 39.72, so
    // the interest must come from the unrounded instalment.
    const EmiCase cases[] = {
        {"reducing balance", "Reducing", 12, 12, 600, "53.31", "39.71"},
        {"flat", "Flat", 12, 12, 600, "56.00", "72.00"},
        {"flat in any case and padding", " flat interest ", 12, 12, 600, "56.00", "72.00"},
        {"no rate", "Reducing", 12, 0, 600, "50.00", "0.00"},
        {"rate not a number", "Reducing", 12, nan, 600, "50.00", "0.00"},
        {"no tenure", "Reducing", 0, 12, 600, "0.00", "0.00"},
        {"tenure below a month", "Reducing", 0.5, 12, 600, "0.00", "0.00"},
        {"no principal", "Reducing", 12, 12, 0, "0.00", "0.00"},
        {"principal not a number", "Reducing", 12, 12, nan, "0.00", "0.00"},
        // (1 + r)^n - 1 below 1e-7: an even split, not a division by ~0.
        {"rate too small to tell", "Reducing", 12, 1e-8, 600, "50.00", "0.00"},
        {"one month", "Reducing", 1, 12, 1000, "1010.00", "10.00"},
    };
    for (const EmiCase &c : cases) {
        const QString type = QString::fromUtf8(c.type);
        EXPECT_EQ(two(LoanEmiRules::calculateEmi(type, c.tenure, c.rate, c.principal)), QString::fromUtf8(c.emi))
            << c.name;
        EXPECT_EQ(two(LoanEmiRules::estimatedLoanInterest(type, c.tenure, c.rate, c.principal)),
                  QString::fromUtf8(c.interest))
            << c.name;
    }
    // The rate-too-small case is exactly the even split.
    EXPECT_DOUBLE_EQ(LoanEmiRules::calculateEmi(QStringLiteral("Reducing"), 12, 1e-8, 600), 50.0);
}

struct SplitCase {
    const char *name;
    // Holds only the keys a case needs; some cases leave out the rate, type or tenure to test what
    // a missing value does.
    QVariantMap loan;
    const char *principal;
    const char *interest;
    const char *total;
};

TEST(LoanEmiRulesTest, OneInstalmentSplitsIntoPrincipalAndInterest)
{
    // A month's interest is a twelfth of the yearly rate: 1% of the outstanding 500 is 5.00 when
    // reducing, 1% of the original 600 is 6.00 when flat. The last instalment pays 40 plus 0.40,
    // less than the stored 100. Without a stored EMI the instalment is based on 600 but the
    // interest on 500, so 53.31 - 5.00 = 48.31 is principal. At 24%, a month on 100,000 costs
    // 2,000; it is cut to the EMI of 100, so the principal never goes negative.
    const SplitCase cases[] = {
        {"reducing: a month's interest on the outstanding",
         row({{"outstanding_principal", 500},
              {"total_principal", 600},
              {"interest_rate", 12},
              {"interest_type", QStringLiteral("Reducing")},
              {"emi_amount", 100},
              {"tenure_months", 12}}),
         "95.00", "5.00", "100.00"},
        {"flat: interest on the total principal",
         row({{"outstanding_principal", 500},
              {"total_principal", 600},
              {"interest_rate", 12},
              {"interest_type", QStringLiteral("Flat")},
              {"emi_amount", 100},
              {"tenure_months", 12}}),
         "94.00", "6.00", "100.00"},
        {"last instalment: principal capped at the outstanding",
         row({{"outstanding_principal", 40},
              {"total_principal", 600},
              {"interest_rate", 12},
              {"interest_type", QStringLiteral("Reducing")},
              {"emi_amount", 100}}),
         "40.00", "0.40", "40.40"},
        {"no rate: the whole EMI is principal",
         row({{"outstanding_principal", 500}, {"total_principal", 600}, {"emi_amount", 100}}), "100.00", "0.00",
         "100.00"},
        {"no stored EMI: computed on the total principal over the tenure",
         row({{"outstanding_principal", 500},
              {"total_principal", 600},
              {"interest_rate", 12},
              {"interest_type", QVariant()},
              {"emi_amount", 0},
              {"tenure_months", 12}}),
         "48.31", "5.00", "53.31"},
        {"interest above the EMI is capped at it",
         row({{"outstanding_principal", 100000},
              {"total_principal", 100000},
              {"interest_rate", 24},
              {"emi_amount", 100}}),
         "0.00", "100.00", "100.00"},
        {"nothing outstanding", row({{"outstanding_principal", 0}, {"total_principal", 600}, {"emi_amount", 100}}),
         "0.00", "0.00", "0.00"},
        {"no EMI and no tenure", row({{"outstanding_principal", 500}, {"total_principal", 600}, {"interest_rate", 12}}),
         "0.00", "0.00", "0.00"},
    };
    for (const SplitCase &c : cases) {
        const LoanEmiRules::Split split = LoanEmiRules::suggestEmiSplit(c.loan);
        EXPECT_EQ(two(split.principal), QString::fromUtf8(c.principal)) << c.name;
        EXPECT_EQ(two(split.interest), QString::fromUtf8(c.interest)) << c.name;
        // The total is principal plus interest, which can be lower than the EMI when little is
        // left to repay.
        EXPECT_EQ(two(split.total), QString::fromUtf8(c.total)) << c.name;
    }
}

TEST(LoanEmiRulesTest, ScheduledEmiUsesTheStoredEmiElseWorksItOutByInterestType)
{
    struct Case {
        const char *name;
        // Used as it is when above zero; otherwise the EMI is worked out from the other fields.
        double stored;
        double principal;
        double rate;
        qint64 months;
        const char *type;
        double emi;
    };
    // Flat: a year's 12% on 120,000 is 14,400, and 134,400 / 12 = 11,200. A stored 2,500 wins over
    // that figure. With a rate of zero or less the result is 120,000 / 12 = 10,000, and a tenure
    // of 0 gives 0 instead of a division by zero.
    const Case cases[] = {
        {"stored EMI used unchanged", 2500, 120000, 12, 12, "Flat", 2500},
        {"flat: principal and simple interest spread evenly", 0, 120000, 12, 12, "Flat", 11200},
        {"flat matched anywhere in the type, any case", 0, 120000, 12, 12, "flat rate", 11200},
        {"reducing balance annuity", 0, 100000, 12, 12, "Reducing", 8884.878867834166},
        {"an unknown type is a reducing balance", 0, 100000, 12, 12, "", 8884.878867834166},
        {"rate 0 repays the principal evenly", 0, 120000, 0, 12, "Reducing", 10000},
        {"a negative rate repays the principal evenly", 0, 120000, -3, 12, "Reducing", 10000},
        {"no principal", 0, 0, 12, 12, "Flat", 0},
        {"no tenure", 0, 120000, 12, 0, "Reducing", 0},
        {"a negative stored EMI is worked out", -5, 120000, 0, 12, "Reducing", 10000},
    };
    for (const Case &c : cases) {
        // Compares to almost full double precision, so rounding the result to paise inside the
        // function would fail the annuity cases.
        EXPECT_DOUBLE_EQ(
            LoanEmiRules::calculateScheduledEmi(c.stored, c.principal, c.rate, c.months, QString::fromLatin1(c.type)),
            c.emi)
            << c.name;
    }
}

} // namespace
} // namespace erp
