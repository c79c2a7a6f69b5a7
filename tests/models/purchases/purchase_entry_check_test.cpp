/*
 * Checks whether a typed purchase bill may be saved, which Site Funds may pay for it, and how
 * typed serial boxes become stored entries. The bill tests share a fixture that starts out ready
 * to save; they change its rows or entry and call problem(), which returns the text of the first
 * failure, or an empty text when the bill may be saved. Totals are worked out again from the rows
 * and the paid text on each such call, so tests edit those inputs and not the totals. The fund and
 * serial tests use plain lists and no fixture.
 */
#include "models/purchases/purchase_entry_check.h"
#include "models/purchases/purchase_serial_tracking.h"
#include "models/purchases/purchase_site_funds.h"
#include "support/rule_rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::row;
using test::txt;

PurchaseLine line(const QString &name, const QString &quantity, const QString &rate)
{
    PurchaseLine made;
    made.name = name;
    made.quantityText = quantity;
    made.rateText = rate;
    return made;
}

// A bill ready to save: one supplier, one row of 1 x 118 at 18 %.
class PurchaseEntryCheckTest : public ::testing::Test {
protected:
    // Relinks the rows and refreshes the totals before asking for the first failure. Without the
    // refresh, a payment would be compared with the total of earlier rows.
    QString problem()
    {
        // The entry holds a pointer, not a copy. It stays valid when a test assigns new rows,
        // because the list object itself is the fixture's member.
        entry.lines = &lines;
        entry.totals = PurchaseTotals::of(lines, PurchaseTotals::kCgstSgst, entry.paidText);
        return PurchaseEntryCheck::firstProblem(entry);
    }
    // Sets all the fund fields at once, so a call also undoes what an earlier step did to the
    // fund. The balance goes into both the fund's map and siteFundAvailable, which must agree.
    void payFromFund(double balance, const QString &paid)
    {
        entry.paymentMode = PurchaseSiteFunds::kSiteFundMode;
        entry.siteFundId = 4;
        entry.selectedSiteFund = row({{"id", qint64(4)}, {"fund_status", txt("OPEN")}, {"balance_amount", balance}});
        entry.siteFundAvailable = balance;
        entry.paidText = paid;
    }

    // The second row is blank, so the starting bill also shows that an unnamed row does not block
    // saving.
    QList<PurchaseLine> lines{line(txt("Camera"), txt("1"), txt("118")), PurchaseLine()};
    // Filled by position, so a change in the order of PurchaseEntry's fields shifts these values.
    // The null pointer is replaced in problem() before the check runs.
    PurchaseEntry entry{true, txt("PUR-00001"), txt("0"), txt("Cash"), {}, {}, 0.0, nullptr, {}};
};

TEST_F(PurchaseEntryCheckTest, FirstFailureInOrder)
{
    EXPECT_EQ(problem(), txt(""));
    entry.supplierChosen = false;
    // Two failures now stand at once, no supplier and no named row. The supplier message must win,
    // and choosing the supplier uncovers the product message.
    lines = {PurchaseLine()};
    EXPECT_EQ(problem(), txt("Please select a supplier."));
    entry.supplierChosen = true;
    EXPECT_EQ(problem(), txt("Add at least one product."));
    lines = {line(txt("Camera"), txt("1"), txt("118"))};
    entry.purchaseNumber.clear();
    EXPECT_EQ(problem(), txt("Purchase number is not ready. Please refresh the page."));
}

TEST_F(PurchaseEntryCheckTest, PaymentIsComparedInWholePaise)
{
    lines = {line(txt("Cable"), txt("3"), txt("33.3333"))}; // shown total 100.00, held 99.9999
    struct Case {
        const char *paid;
        const char *problem;
    };
    // In paise the total of 99.9999 rounds to 10000, so paying 100.00 is equal and passes, where a
    // plain comparison of doubles would refuse it; 100.01 is 10001 and fails. A blank payment
    // counts as nothing paid, but letters get their own message instead of counting as 0.
    const Case cases[] = {
        {"100.00", ""},
        {"100.01", "Amount paid must be between ₹0 and the total amount."},
        {"-1", "Amount paid must be between ₹0 and the total amount."},
        {"abc", "Enter a valid payment amount."},
        {"", ""},
        {"  ", ""},
    };
    for (const Case &c : cases) {
        entry.paidText = QString::fromUtf8(c.paid);
        EXPECT_EQ(problem(), QString::fromUtf8(c.problem)) << c.paid;
    }
}

TEST_F(PurchaseEntryCheckTest, SiteFundPayment)
{
    // A total of 900 keeps the payments below it, so the failures that follow come from the fund
    // and not from the bill's total.
    lines = {line(txt("Cable"), txt("1"), txt("900"))};
    entry.paymentMode = PurchaseSiteFunds::kSiteFundMode;
    EXPECT_EQ(problem(), txt("Select the Site Fund to use."));
    // The fund limits leave room for one paisa: 0.01 still counts as no payment, and 500.01 passes
    // against a balance of 500 while 500.02 does not.
    payFromFund(500, txt("0.01"));
    EXPECT_EQ(problem(), txt("Enter the amount to pay from the selected Site Fund."));
    payFromFund(500, txt("500.01"));
    EXPECT_EQ(problem(), txt(""));
    payFromFund(500, txt("500.02"));
    EXPECT_EQ(problem(), txt("Site Fund available balance is only ₹500.00."));
    payFromFund(500, txt("100"));
    entry.selectedSiteFund->insert(txt("fund_status"), txt("SETTLED"));
    EXPECT_EQ(problem(), txt("Selected Site Fund is not available."));
    // The fund id is still 4, so an id without its fund is reported as not available, unlike a
    // missing id, which asks the user to select one.
    entry.selectedSiteFund.reset();
    EXPECT_EQ(problem(), txt("Selected Site Fund is not available."));
}

TEST_F(PurchaseEntryCheckTest, EveryNamedRowMustBeComplete)
{
    const QString incomplete = txt("Every row needs a product name, quantity, and purchase price.");
    // Quantity must be a whole number above 0 and the price must be readable. Each bad row follows
    // a good one, so one complete row does not excuse the next.
    const std::pair<const char *, const char *> rows[] = {{"0", "10"}, {"1.5", "10"}, {"", "10"},
                                                          {"1", ""},   {"1", "x"},    {"-2", "10"}};
    for (const auto &[quantity, rate] : rows) {
        lines = {line(txt("Camera"), txt("1"), txt("118")),
                 line(txt("Cable"), QString::fromUtf8(quantity), QString::fromUtf8(rate))};
        EXPECT_EQ(problem(), incomplete) << quantity << " x " << rate;
    }
    lines = {line(txt("Free sample"), txt("1"), txt("0")), line(txt(""), txt("0"), txt(""))};
    EXPECT_EQ(problem(), txt("")); // a price of 0 passes; the blank row is not checked

    // Two entries stand against a quantity of 3. The message shows the name without the spaces
    // typed around it.
    lines = {line(txt(" Camera "), txt("3"), txt("100"))};
    lines[0].serialEntries = {{txt("A"), txt("A")}, {txt("B"), txt("B")}};
    EXPECT_EQ(problem(), txt("Serial/Barcode count must match the quantity for Camera."));
    // The third entry settles the count, which leaves the unreadable sale price as the only
    // failure.
    lines[0].serialEntries.append({txt("C"), txt("C")});
    lines[0].salePriceText = txt("12a");
    EXPECT_EQ(problem(), txt("Enter valid Sale Price and Sale Markup values."));
}

TEST(PurchaseSiteFundsTest, OfferedFundsAndWhatTheyMayPay)
{
    // For Head Office only fund 1 meets all conditions, its status being read without regard to
    // spaces or case. Fund 2 has just 0.01 left, fund 3 belongs to another branch and fund 4 is
    // settled.
    const QList<QVariantMap> funds{
        row({{"id", qint64(1)},
             {"fund_status", txt(" open ")},
             {"branch", txt("Head Office")},
             {"balance_amount", 300.0},
             {"staff_name", txt("Arun")},
             {"site_name", txt("Mall")}}),
        row({{"id", qint64(2)},
             {"fund_status", txt("OPEN")},
             {"branch", txt("Head Office")},
             {"balance_amount", 0.01}}),
        row({{"id", qint64(3)}, {"fund_status", txt("OPEN")}, {"branch", txt("Town")}, {"balance_amount", 90.0}}),
        row({{"id", qint64(4)},
             {"fund_status", txt("SETTLED")},
             {"branch", txt("Head Office")},
             {"balance_amount", 90.0}}),
    };
    auto ids = [](const QList<QVariantMap> &offered) {
        QList<qint64> found;
        for (const QVariantMap &fund : offered)
            found.append(fund.value(txt("id")).toLongLong());
        return found;
    };
    EXPECT_EQ(ids(PurchaseSiteFunds::available(funds, txt("Head Office"), std::nullopt)), QList<qint64>{1});
    // A spent fund stays offered while it is the chosen one.
    EXPECT_EQ(ids(PurchaseSiteFunds::available(funds, txt("Head Office"), 2)), (QList<qint64>{1, 2}));
    // Being the chosen fund does not carry it over to another branch: fund 1 is left out for Town.
    EXPECT_EQ(ids(PurchaseSiteFunds::available(funds, txt("Town"), 1)), QList<qint64>{3});
    EXPECT_EQ(PurchaseSiteFunds::label(funds[0]), txt("Arun - Mall (₹300.00)"));
    // A missing site name is replaced by Site Fund, while a missing staff name leaves its place
    // empty.
    EXPECT_EQ(PurchaseSiteFunds::label(funds[2]), txt(" - Site Fund (₹90.00)"));

    const std::optional<QVariantMap> spent = PurchaseSiteFunds::selected(funds, 2);
    ASSERT_TRUE(spent.has_value());
    const QVariantMap bill = row({{"payment_mode", txt("Site Fund")},
                                  {"site_fund_id", qint64(2)},
                                  {"paid_amount", 700.0},
                                  {"site_fund_paid_amount", 400.0}});
    // While a saved bill is edited, what it already took from the same fund is added back: 0.01 +
    // 400 = 400.01. The 700 paid in all is used only when the fund's own share is not recorded,
    // giving 700.01.
    EXPECT_DOUBLE_EQ(PurchaseSiteFunds::availableAmount(spent, 2, bill), 400.01);
    QVariantMap older = bill;
    older.remove(txt("site_fund_paid_amount"));
    EXPECT_DOUBLE_EQ(PurchaseSiteFunds::availableAmount(spent, 2, older), 700.01);
    EXPECT_DOUBLE_EQ(PurchaseSiteFunds::availableAmount(spent, 2, std::nullopt), 0.01);
    // The bill was paid from fund 2, so fund 1 gets nothing back.
    EXPECT_DOUBLE_EQ(PurchaseSiteFunds::availableAmount(PurchaseSiteFunds::selected(funds, 1), 1, bill), 300.0);
    EXPECT_FALSE(PurchaseSiteFunds::selected(funds, 9).has_value());
}

TEST(PurchaseSerialTrackingTest, BoxesAndTheirSave)
{
    const QList<PurchaseSerialEntry> stored{{txt("S1"), txt("B1")}, {txt(" "), txt("B2")}};
    // A box shows the serial number, or the barcode when the serial is blank, and empty boxes fill
    // up to the quantity.
    EXPECT_EQ(PurchaseSerialTracking::boxTexts(stored, 3), (QStringList{txt("S1"), txt("B2"), txt("")}));

    struct Case {
        QStringList boxes;
        QString problem;
        QList<PurchaseSerialEntry> entries;
    };
    const QString partly = txt("If tracking is enabled, every quantity row needs a Serial / Barcode value.");
    const QString twice = txt("Duplicate Serial / Barcode values are not allowed in the same purchase line.");
    // Spaces inside a value are dropped but case is kept, so ab and AB are two units while AB12
    // and AB 12 are duplicates. A new value is stored as both serial and barcode. A refused save
    // returns no entries, and neither do boxes that are all blank, so the problem text has to be
    // read to tell them apart.
    const Case cases[] = {
        {{txt("  AB 12 ")}, {}, {{txt("AB12"), txt("AB12")}}},
        {{txt("ab"), txt("AB")}, {}, {{txt("ab"), txt("ab")}, {txt("AB"), txt("AB")}}},
        {{txt("AB12"), txt("AB 12")}, twice, {}},
        {{txt("X1"), txt(""), txt("X3")}, partly, {}},
        {{txt(" "), txt("")}, {}, {}},
        // S1 still typed keeps its stored barcode B1; B2 matches by barcode.
        {{txt("S1"), txt("B2"), txt("N3")},
         {},
         {{txt("S1"), txt("B1")}, {txt(" "), txt("B2")}, {txt("N3"), txt("N3")}}},
    };
    for (const Case &c : cases) {
        const PurchaseSerialTracking::Result result = PurchaseSerialTracking::save(stored, c.boxes);
        EXPECT_EQ(result.problem, c.problem) << c.boxes.join(txt("|")).toStdString();
        EXPECT_EQ(result.entries, c.entries) << c.boxes.join(txt("|")).toStdString();
    }

    PurchaseLine tracked;
    tracked.quantityText = txt("3");
    EXPECT_EQ(PurchaseSerialTracking::buttonText(tracked), txt("Add"));
    tracked.serialEntries = stored;
    EXPECT_EQ(PurchaseSerialTracking::buttonText(tracked), txt("2/3"));
}

} // namespace
} // namespace erp
