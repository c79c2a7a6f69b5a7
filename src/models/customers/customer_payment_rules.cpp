/*
 * Checks a typed payment, finds the branch for its receipt and words stored receipts for the
 * history list. A typed text goes through parseAmount, whose 0 for unreadable input is then turned
 * down by refusal. For stored rows, kind makes the classification that both the lock and the title
 * build on. The methods keep no state and work only on the values passed in.
 */
#include "models/customers/customer_payment_rules.h"

#include "models/customers/customer_ledger.h"
#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/money_text.h"

#include <QSet>

#include <cmath>

namespace erp {

namespace {

QString lower(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QString::fromUtf8(key))).toLower();
}

// Both an empty branch and the "All Branches" choice name no single branch, so a receipt cannot be
// written to either.
bool usableBranch(const QString &branch)
{
    return !branch.isEmpty() && !AllBranches::is(branch);
}

} // namespace

double CustomerPaymentRules::parseAmount(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Qt also reads "inf" and "nan" as numbers, so the finite check turns them into 0. Text with
    // group separators, such as "1,000", does not read and gives 0 as well.
    return ok && std::isfinite(value) ? value : 0.0;
}

std::optional<QString> CustomerPaymentRules::refusal(double amount, double currentDue,
                                                     const std::optional<DueBill> &selected)
{
    const qint64 amountPaise = Money::toPaise(amount);
    // The negated comparison also catches NaN, and the paise check catches a positive amount too
    // small to make one paisa.
    if (!(amount > 0.0) || amountPaise <= 0)
        return QStringLiteral("Please enter a valid payment amount.");
    // A negative due means the customer is in credit, so it counts as nothing owed.
    const qint64 duePaise = Money::toPaise(std::max(0.0, currentDue));
    if (duePaise <= 0)
        return QStringLiteral("This customer has no outstanding due.");
    // One paisa over the due is taken, as typed figures round.
    if (amountPaise > duePaise + 1)
        return QStringLiteral("Payment cannot be greater than current due ") +
               MoneyText::screen(Money::fromPaise(duePaise)) + QLatin1Char('.');
    // A selected bill adds limits and lifts none. With 500.00 due both overall and on the bill,
    // 500.01 passes the check above as 50001 against 50000 + 1, but is refused here because 50001
    // is more than 50000.
    if (selected) {
        const QString status = Lenient::toText(selected->bill.value(QStringLiteral("bill_status"))).trimmed().toUpper();
        if (status == QLatin1String("CANCELLED"))
            return QStringLiteral("Cancelled bills cannot receive payments.");
        const qint64 billPaise = Money::toPaise(std::max(0.0, selected->due));
        if (billPaise <= 0)
            return QStringLiteral("Selected bill has no outstanding balance.");
        // The store takes a bill's due exactly: no paisa over.
        if (amountPaise > billPaise)
            return QStringLiteral("Payment cannot be greater than selected bill due ") +
                   MoneyText::screen(Money::fromPaise(billPaise)) + QLatin1Char('.');
    }
    return std::nullopt;
}

QString CustomerPaymentRules::receiptBranch(const QString &pageBranch, const std::optional<DueBill> &selected,
                                            const QList<DueBill> &bills)
{
    if (usableBranch(pageBranch))
        return pageBranch;
    if (selected) {
        const QString branch = Lenient::toText(selected->bill.value(QStringLiteral("branch"))).trimmed();
        if (usableBranch(branch))
            return branch;
    }
    // Bills that are settled or carry no usable branch have no say. Owing bills in "A", "A" and a
    // blank branch give "A"; owing bills in "A" and "B" give an empty text, since either choice
    // would be a guess.
    QSet<QString> branches;
    for (const DueBill &entry : bills) {
        if (entry.due <= Money::kTolerance)
            continue;
        const QString branch = Lenient::toText(entry.bill.value(QStringLiteral("branch"))).trimmed();
        if (usableBranch(branch))
            branches.insert(branch);
    }
    return branches.size() == 1 ? *branches.cbegin() : QString();
}

QString CustomerPaymentRules::dateForDatabase(const QDateTime &moment)
{
    // The text carries no zone or milliseconds, so the moment's own clock time is written as it
    // stands.
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

CustomerPaymentRules::Kind CustomerPaymentRules::kind(const QVariantMap &payment)
{
    const double amount = Lenient::toDouble(payment.value(QStringLiteral("amount")));
    // Refunds are tested first, so a positive amount without a bill is still a refund when its
    // notes or reference say so.
    if (amount < 0.0 || lower(payment, "notes").contains(QStringLiteral("refund")) ||
        lower(payment, "reference_number").contains(QStringLiteral("refund")))
        return Kind::Refund;
    // A row of amount 0 without a bill is not an advance and falls through to an ordinary receipt.
    if (!Lenient::isPresent(payment.value(QStringLiteral("bill_id"))) && amount > 0.0)
        return Kind::Advance;
    return Kind::Receipt;
}

bool CustomerPaymentRules::isLocked(const QVariantMap &payment)
{
    const QString notes = lower(payment, "notes");
    // Being an advance does not lock a row by itself; only the wording in its notes does. The
    // notes are lower-cased above, so any capitals match.
    return kind(payment) == Kind::Refund || notes.contains(QStringLiteral("cancelled invoice")) ||
           notes.contains(QStringLiteral("customer advance"));
}

QString CustomerPaymentRules::historyTitle(const QVariantMap &payment)
{
    const QString number = Lenient::toText(payment.value(QStringLiteral("receipt_number")));
    switch (kind(payment)) {
    case Kind::Refund:
        return QStringLiteral("Customer Refund • ") + number;
    case Kind::Advance:
        return QStringLiteral("Customer Advance • ") + number;
    case Kind::Receipt:
        break;
    }
    // An ordinary receipt is titled by its bare number.
    return number;
}

QString CustomerPaymentRules::historySubtitle(const QVariantMap &payment)
{
    const QVariant date = payment.value(QStringLiteral("payment_date"));
    const std::optional<QDate> day = IsoDate::parseDate(date);
    // A date that cannot be parsed is shown as stored rather than left out.
    QString line = day ? AppDate::display(*day) : Lenient::toText(date);
    line += QStringLiteral("  •  ") + Lenient::toText(payment.value(QStringLiteral("payment_mode")));
    const QVariant billId = payment.value(QStringLiteral("bill_id"));
    if (Lenient::isPresent(billId)) {
        const QString number = Lenient::toText(payment.value(QStringLiteral("bill_number"))).trimmed();
        line +=
            QStringLiteral("  •  ") + (number.isEmpty() ? QStringLiteral("Bill #") + Lenient::toText(billId) : number);
    }
    const QVariant server = payment.value(QStringLiteral("server_receipt_number"));
    // The server receipt goes on a second line of the subtitle, and only when the row has one.
    if (Lenient::isPresent(server))
        line += QStringLiteral("\nServer receipt: ") + Lenient::toText(server);
    return line;
}

} // namespace erp
