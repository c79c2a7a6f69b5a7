/*
 * Composes the plain-text messages sent to a customer: a short due reminder and a ledger
 * statement. Each is gathered as a list of lines and joined with line breaks at the end, so an
 * empty entry becomes a blank line. Small helpers word the age of a due and the number of bills.
 * Figures are printed as handed in and not worked out again, so the caller must supply totals that
 * agree.
 */
#include "models/customers/customer_whatsapp_messages.h"

#include "models/customers/customer_due_rules.h"
#include "models/customers/customer_ledger.h"
#include "utils/all_branches.h"
#include "utils/money_text.h"

#include <QStringList>

#include <cmath>

namespace erp {

QString CustomerWhatsAppMessages::ageText(int days)
{
    // Zero and negative days both read "due today"; 1 gives "pending for 1 day" and 3 gives
    // "pending for 3 days".
    if (days <= 0)
        return QStringLiteral("due today");
    return QStringLiteral("pending for %1 day%2").arg(days).arg(days == 1 ? QString() : QStringLiteral("s"));
}

QString CustomerWhatsAppMessages::dueReminder(const QString &businessName, const QString &customerName, double due,
                                              int days)
{
    // The age goes in brackets after the amount, so a due 3 days old ends its line with "(pending
    // for 3 days)." The business name both heads and signs the message.
    return QStringList{businessName,
                       QString(),
                       QStringLiteral("Dear ") + customerName + QLatin1Char(','),
                       QStringLiteral("Your pending payment is ") + MoneyText::screen(due) + QStringLiteral(" (") +
                           ageText(days) + QStringLiteral(")."),
                       QStringLiteral("Kindly arrange the payment at your convenience."),
                       QString(),
                       QStringLiteral("Thank you,"),
                       businessName}
        .join(QLatin1Char('\n'));
}

QString CustomerWhatsAppMessages::billCount(int count)
{
    // Only exactly 1 is singular, so no bills reads "(0 bills)".
    return QStringLiteral("(%1 bill%2)").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString CustomerWhatsAppMessages::ledgerStatement(const Statement &s)
{
    QStringList lines{s.businessName,
                      QString(),
                      QStringLiteral("Customer Ledger"),
                      QStringLiteral("Customer: ") + s.customerName.trimmed(),
                      QStringLiteral("Mobile: ") + s.mobile,
                      QStringLiteral("Financial Year: ") + s.year};
    // The branch is named only when the statement covers a single one.
    if (s.branch != AllBranches::kName)
        lines.append(QStringLiteral("Branch: ") + s.branch);
    lines.append(QString());
    lines.append(QStringLiteral("Opening Balance: ") + MoneyText::screen(s.openingBalance));
    lines.append(QStringLiteral("Sales: ") + MoneyText::screen(s.totalSales));
    lines.append(QStringLiteral("Received: ") + MoneyText::screen(s.totalReceived));
    lines.append(QStringLiteral("Outstanding Due: ") + MoneyText::screen(s.totalDue) + QLatin1Char(' ') +
                 billCount(s.dueBillCount));
    // A filter that lets all transactions through narrows nothing, so it is not mentioned.
    if (s.dueFilter != CustomerDueRules::kAllTransactions)
        lines.append(QStringLiteral("Due Filter: ") + s.dueFilter);
    // A balance from -0.01 to 0.01 inclusive counts as cleared, which absorbs rounding left in the
    // doubles.
    const QString status = s.closingBalance > 0.01    ? QStringLiteral("Outstanding Balance")
                           : s.closingBalance < -0.01 ? QStringLiteral("Customer Advance")
                                                      : QStringLiteral("Balance Cleared");
    // The label already tells which side owes, so the sign is dropped: -250 is shown as a
    // "Customer Advance" of 250.
    lines.append(status + QStringLiteral(": ") + MoneyText::screen(std::abs(s.closingBalance)));
    lines.append(QString());
    lines.append(QStringLiteral("Thank you for your business."));
    // Without a phone the name stands alone, with no dangling dash.
    lines.append(s.companyPhone.isEmpty() ? s.businessName : s.businessName + QStringLiteral(" - ") + s.companyPhone);
    return lines.join(QLatin1Char('\n'));
}

} // namespace erp
