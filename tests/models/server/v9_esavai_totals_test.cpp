/*
 * Feeds a table of bills to V9EsavaiTotals::passes, which compares item rows with the JSON values
 * of the form and answers with one bool. Quantities, prices and amounts travel as decimal text. In
 * these cases an XEROX bill is the sum of its rows and must have no cash figures, while an ESAVAI
 * bill needs rows that equal cash_in less cash_use. Receiving less than the bill passes when a
 * customer_id is there to carry the balance, and receiving more fails.
 */
#include "models/server/v9_esavai_totals.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace erp {
namespace {

using json = nlohmann::ordered_json;
using Item = V9EsavaiTotals::Item;

Item item(const char *quantity, const char *price)
{
    return {QString::fromLatin1(quantity), QString::fromLatin1(price)};
}

TEST(V9EsavaiTotalsTest, TheItemsMustMakeUpTheBill)
{
    // 2 x 10.00 + 1 x 5.50 = 25.50, so 25.50 received settles the bill, 25.51 is too much and 20
    // leaves 5.50 owed.
    const QList<Item> xeroxItems = {item("2", "10.00"), item("1", "5.50")};
    // Equals cash_in 100 less cash_use 30. The amount to receive is still the full 100, so 40
    // received leaves a balance of 60.
    const QList<Item> seventy = {item("1", "70.00")};
    // 3 x 23.00 = 69.00, one rupee under the 70 that the cash figures call for.
    const QList<Item> sixtyNine = {item("3", "23.00")};
    const struct {
        const char *name;
        QList<Item> items;
        json values;
        bool passes;
    } cases[] = {
        {"xerox items are the bill",
         xeroxItems,
         {{"bill_type", "XEROX"}, {"cash_use", "0"}, {"cash_in", "0"}, {"received_amount", "25.50"}},
         true},
        {"xerox with cash in",
         xeroxItems,
         {{"bill_type", "XEROX"}, {"cash_use", "0"}, {"cash_in", "1"}, {"received_amount", "25.50"}},
         false},
        {"xerox with cash use",
         xeroxItems,
         {{"bill_type", "XEROX"}, {"cash_use", "1"}, {"received_amount", "25.50"}},
         false},
        {"xerox received above the items", xeroxItems, {{"bill_type", "XEROX"}, {"received_amount", "25.51"}}, false},
        {"xerox balance without customer", xeroxItems, {{"bill_type", "XEROX"}, {"received_amount", "20"}}, false},
        {"esevai paid in full",
         seventy,
         {{"bill_type", "ESAVAI"}, {"cash_use", "30"}, {"cash_in", "100"}, {"received_amount", "100"}},
         true},
        {"esevai balance without customer",
         seventy,
         {{"bill_type", "ESAVAI"}, {"cash_use", "30"}, {"cash_in", "100"}, {"received_amount", "40"}},
         false},
        {"esevai balance with customer",
         seventy,
         {{"bill_type", "ESAVAI"},
          {"customer_id", 5},
          {"cash_use", "30"},
          {"cash_in", "100"},
          {"received_amount", "40"}},
         true},
        {"esevai received above the bill",
         seventy,
         {{"bill_type", "ESAVAI"}, {"cash_use", "30"}, {"cash_in", "100"}, {"received_amount", "100.01"}},
         false},
        {"esevai items short by a rupee",
         sixtyNine,
         {{"bill_type", "ESAVAI"}, {"cash_use", "30"}, {"cash_in", "100"}, {"received_amount", "100"}},
         false},
        {"cash use above cash in",
         {item("1", "0.01")},
         {{"bill_type", "ESAVAI"}, {"cash_use", "100"}, {"cash_in", "30"}, {"received_amount", "0"}},
         false},
        {"a bill worth nothing", {item("1", "0")}, {{"bill_type", "XEROX"}, {"received_amount", "0"}}, false},
        // 0.333 x 1.50 = 0.4995 rounds up to 50 paise; three such rows are
        // 1.50, where adding unrounded doubles would give 1.4985.
        {"rows rounded one by one",
         {item("0.333", "1.50"), item("0.333", "1.50"), item("0.333", "1.50")},
         {{"bill_type", "ESAVAI"}, {"cash_use", "0"}, {"cash_in", "1.50"}, {"received_amount", "1.50"}},
         true},
        {"a figure that is not a number counts as 0",
         xeroxItems,
         {{"bill_type", "XEROX"}, {"cash_use", "abc"}, {"cash_in", nullptr}, {"received_amount", "25.50"}},
         true},
        {"largest row does not wrap",
         {item("9999999.999", "999999999.99")},
         {{"bill_type", "XEROX"}, {"received_amount", "999999999.99"}, {"customer_id", 1}},
         true},
    };
    // In the largest row, thousandths times paise is about 10^10 x 10^11 = 10^21, past the range
    // of a 64-bit integer. A wrapped product could fall below the amount received and turn the
    // expected pass into a failure.
    for (const auto &c : cases) {
        // Every row shares the one assertion below, so the trace is what tells which bill failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(V9EsavaiTotals::passes(c.items, c.values), c.passes);
    }
}

} // namespace
} // namespace erp
