#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace erp {

// How much of a customer bill has been received and is still due, how long it
// has been overdue, which due filter shows it and how its age reads.
// Bills are `bills` rows, possibly carrying the return figures `net_total`
// and `return_credit_applied`; payments are `customer_payments` rows.
class CustomerDueRules {
public:
    // Texts of the customer ledger's due filter (the dashes are en dashes).
    static const QString kAllTransactions;
    static const QString kDue;
    static const QString kDueToday;
    static const QString kDue1To7Days;
    static const QString kDue8To30Days;
    static const QString kDue31PlusDays;

    // The largest of advance_paid, received_amount and the receipts against the bill.
    static double receivedAmount(const QVariantMap &bill, const QList<QVariantMap> &payments);
    // (net_total, else grand_total) - received - return_credit_applied, never below 0.
    static double dueAmount(const QVariantMap &bill, const QList<QVariantMap> &payments);
    // The same two, given the receipts against the bill already summed (in
    // payment order), for callers that group the receipts by bill once.
    static double receivedAmount(const QVariantMap &bill, double receipted);
    static double dueAmount(const QVariantMap &bill, double receipted);
    // The receipts summed per bill id (as text, so a text id matches the
    // numeric one), in payment order; receipts on account are left out.
    static QHash<QString, double> receiptedByBill(const QList<QVariantMap> &payments);
    // The same rules over values already read, for callers that walk every
    // bill of the file by column. `hasId`: the bill has an id, without which
    // no receipt is against it.
    static double receivedAmount(bool hasId, double advancePaid, double receivedAmount, double receipted);
    // `total` is net_total when the bill carries one, else grand_total.
    static double dueAmount(double total, double received, double returnCreditApplied);
    static int dueDays(const QVariant &dueDate, const QVariant &billDate, const QDateTime &today);
    // Whole calendar days from the due date (else the bill date) to today, never below 0.
    static int dueDays(const QVariantMap &bill);
    static int dueDays(const QVariantMap &bill, const QDateTime &today);
    static bool matches(int dueDays, const QString &filter, double dueAmount);
    static QString ageLabel(int dueDays);
};

} // namespace erp
