/*
 * Covers the rules for taking a payment from a customer: whether the amount is accepted, which
 * branch the receipt belongs to, and how past payments are titled, described and locked. A typed
 * amount is parsed first and then weighed against the customer's whole due and, if one is chosen,
 * a single bill's due. The tests compare exact texts, since these are what the screen shows.
 */
#include "models/customers/customer_payment_rules.h"

#include "support/rule_rows.h"

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using Rules = CustomerPaymentRules;

// Pairs a bill row with the due worked out for it; the rules take that figure as given.
Rules::DueBill owing(const char *branch, double due, const char *status = "ACTIVE")
{
    return {row({{"id", 1}, {"branch", txt(branch)}, {"bill_status", txt(status)}}), due};
}

TEST(CustomerPaymentRulesTest, AmountsAreRefusedInTheOrderTheScreenChecksThem)
{
    struct Case {
        const char *typed;
        double currentDue;
        std::optional<Rules::DueBill> bill;
        const char *refusal;
    };
    // Rows follow the order of the checks: the amount itself, the customer's due, then the bill.
    // Amounts and dues of 0.004 count as nothing. On account, one paisa over is let through, so
    // 1000.01 passes against 1000 and 1000.02 does not, but a chosen bill allows no such slack:
    // 1250.01 is refused against 1250. The cancelled status is matched despite its blanks and
    // lowercase.
    const Case cases[] = {
        {"", 1000, std::nullopt, "Please enter a valid payment amount."},
        {"abc", 1000, std::nullopt, "Please enter a valid payment amount."},
        {"0.004", 1000, std::nullopt, "Please enter a valid payment amount."},
        {" 10 ", 0, std::nullopt, "This customer has no outstanding due."},
        {"10", 0.004, std::nullopt, "This customer has no outstanding due."},
        {"1000.01", 1000, std::nullopt, nullptr},
        {"1000.02", 1000, std::nullopt, "Payment cannot be greater than current due ₹1000.00."},
        {"1000.05", 1000, std::nullopt, "Payment cannot be greater than current due ₹1000.00."},
        {"1250", 2000, owing("Head Office", 1250), nullptr},
        {"1250.01", 2000, owing("Head Office", 1250), "Payment cannot be greater than selected bill due ₹1250.00."},
        {"10", 2000, owing("Head Office", 1250, " cancelled "), "Cancelled bills cannot receive payments."},
        {"10", 2000, owing("Head Office", 0.004), "Selected bill has no outstanding balance."},
        // A due summed to 0.7999999999999999 takes the 0.80 it shows.
        {"0.8", 0.1 + 0.7, owing("Head Office", 0.1 + 0.7), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QString> refused = Rules::refusal(Rules::parseAmount(txt(c.typed)), c.currentDue, c.bill);
        // A null refusal means the payment is accepted. The placeholder lets a wrongly accepted
        // amount fail with a readable difference.
        if (c.refusal)
            EXPECT_EQ(refused.value_or(QStringLiteral("<taken>")), txt(c.refusal));
        else
            EXPECT_FALSE(refused.has_value()) << refused.value_or(QString()).toStdString();
    }
}

TEST(CustomerPaymentRulesTest, AReceiptGoesToTheChosenSelectedOrOnlyOwingBranch)
{
    // Head Office counts once despite the blanks around its second entry, and Tiruppur owes
    // nothing, so a single owing branch remains.
    const QList<Rules::DueBill> oneBranch{owing("Head Office", 500), owing(" Head Office ", 20), owing("Tiruppur", 0)};
    const QList<Rules::DueBill> twoBranches{owing("Head Office", 500), owing("Tiruppur", 20)};
    EXPECT_EQ(Rules::receiptBranch(QStringLiteral("Tiruppur"), std::nullopt, twoBranches), QStringLiteral("Tiruppur"));
    // With no branch chosen, the selected bill decides, even though two branches owe.
    EXPECT_EQ(Rules::receiptBranch(QStringLiteral("All Branches"), owing("Tiruppur", 20), twoBranches),
              QStringLiteral("Tiruppur"));
    EXPECT_EQ(Rules::receiptBranch(QStringLiteral("All Branches"), std::nullopt, oneBranch),
              QStringLiteral("Head Office"));
    // Two owing branches leave no clear answer, so the result is empty and not a guess.
    EXPECT_EQ(Rules::receiptBranch(QStringLiteral("All Branches"), std::nullopt, twoBranches), QString());
    // "All Branches" is no place to book a receipt, even when the bill itself carries it.
    EXPECT_EQ(Rules::receiptBranch(QStringLiteral("All Branches"), owing("All Branches", 5), {}), QString());
}

TEST(CustomerPaymentRulesTest, HistoryEntriesShowTheirKindAndOnlyOrdinaryOnesMayBeDeleted)
{
    struct Case {
        QVariantMap payment;
        const char *title;
        bool locked;
    };
    const auto receipt = [](QVariant billId, double amount, const char *notes, const char *reference = "") {
        return row({{"receipt_number", txt("REC-00009")},
                    {"bill_id", billId},
                    {"amount", amount},
                    {"notes", txt(notes)},
                    {"reference_number", txt(reference)},
                    {"payment_date", txt("2026-05-03T10:00:00")},
                    {"payment_mode", txt("UPI")}});
    };
    // The title does not tell whether an entry is locked. The voucher and the walk-in payment are
    // both titled as advances, but only the voucher's notes lock it; the payment moved from a
    // cancelled invoice has a plain title and is locked all the same. A refund is known by its
    // negative amount or by its reference.
    const Case cases[] = {
        {receipt(QVariant(), -50, ""), "Customer Refund • REC-00009", true},
        {receipt(4, 50, "", "REFUND-7"), "Customer Refund • REC-00009", true},
        {receipt(QVariant(), 50, "Customer Advance Voucher | Purpose: x"), "Customer Advance • REC-00009", true},
        {receipt(4, 50, "Moved from Cancelled Invoice GST-1"), "REC-00009", true},
        {receipt(QVariant(), 50, "walk-in"), "Customer Advance • REC-00009", false},
        {receipt(4, 50, ""), "REC-00009", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Rules::historyTitle(c.payment), txt(c.title));
        EXPECT_EQ(Rules::isLocked(c.payment), c.locked);
    }
    // Without a bill number the entry falls back to the bill id, and a server receipt number adds
    // a second line.
    QVariantMap renumbered = receipt(4, 50, "");
    renumbered.insert(QStringLiteral("server_receipt_number"), txt("SRV-12"));
    EXPECT_EQ(Rules::historySubtitle(renumbered),
              QStringLiteral("03-05-2026  •  UPI  •  Bill #4\nServer receipt: SRV-12"));
    // With no bill, that part is dropped along with its separator.
    EXPECT_EQ(Rules::historySubtitle(receipt(QVariant(), 50, "")), QStringLiteral("03-05-2026  •  UPI"));
    // A row that carries its bill's number is named by it.
    QVariantMap numbered = receipt(1, 50, "");
    numbered.insert(QStringLiteral("bill_number"), txt("GST-00001"));
    EXPECT_EQ(Rules::historySubtitle(numbered), QStringLiteral("03-05-2026  •  UPI  •  GST-00001"));
    // Seconds are added to show that they are kept; each part is padded to two digits and no time
    // zone is written.
    EXPECT_EQ(Rules::dateForDatabase(at(2026, 4, 5, 9, 7).addSecs(5)), QStringLiteral("2026-04-05T09:07:05"));
}

} // namespace
} // namespace erp::test
