#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// What the customer payment screen decides before it writes: whether a typed
// amount may be taken, which branch a receipt goes to, and how a stored
// receipt is listed (and whether it may be deleted). Money is compared in
// whole paise.
class CustomerPaymentRules {
public:
    // A bill the page offers, with its due (payable total less received).
    struct DueBill {
        QVariantMap bill;
        double due = 0.0;
    };

    // The typed amount trimmed and read as a decimal; 0 when it does not read.
    static double parseAmount(const QString &text);

    // The first refusal of a receipt, or none: an amount not above 0, no
    // current due, an amount above the current due by more than a paisa, and
    // for a selected bill a cancelled bill, no due on it or an amount above
    // its due.
    static std::optional<QString> refusal(double amount, double currentDue, const std::optional<DueBill> &selected);

    // The branch a receipt is written to: the page's branch unless it is
    // "All Branches", else the selected bill's, else the one branch all
    // owing bills share; empty when none of these gives one.
    static QString receiptBranch(const QString &pageBranch, const std::optional<DueBill> &selected,
                                 const QList<DueBill> &bills);

    // "yyyy-MM-ddTHH:mm:ss" of a local moment.
    static QString dateForDatabase(const QDateTime &moment);

    enum class Kind { Refund, Advance, Receipt };
    // A refund (negative, or "refund" in notes or reference), money on
    // account (no bill, positive) or an ordinary receipt.
    static Kind kind(const QVariantMap &payment);
    // Refunds and settlement rows ("customer advance", "cancelled invoice"
    // in the notes) are not deleted from this screen.
    static bool isLocked(const QVariantMap &payment);
    // The history entry: "Customer Refund • " / "Customer Advance • " and the
    // receipt number; then date, mode, bill (its `bill_number` where the row
    // carries one, else "Bill #" and its id) and server receipt.
    static QString historyTitle(const QVariantMap &payment);
    static QString historySubtitle(const QVariantMap &payment);
};

} // namespace erp
