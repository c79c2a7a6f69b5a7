#include "models/loans/loan_emi_rules.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

TEST(LoanEmiRulesTest, ScheduledEmiUsesTheStoredEmiElseWorksItOutByInterestType)
{
    struct Case {
        const char *name;
        double stored;
        double principal;
        double rate;
        qint64 months;
        const char *type;
        double emi;
    };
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
        EXPECT_DOUBLE_EQ(
            LoanEmiRules::calculateScheduledEmi(c.stored, c.principal, c.rate, c.months, QString::fromLatin1(c.type)),
            c.emi)
            << c.name;
    }
}

} // namespace
} // namespace erp
