#pragma once

#include "database/sqlite/database.h"
#include "models/loans/loan_report.h"

#include <QDate>
#include <QString>

namespace erp {

// Repayments of the business's loans: EMIs, part payments and full
// settlements. A payment or its cancellation closes or reopens the loan and
// moves its next EMI date, in the payment's own transaction.
class LoanPaymentStore {
public:
    explicit LoanPaymentStore(Database &database) : m_database(database) {}

    // Active and cancelled, newest first.
    Rows getLoanPayments(qint64 loanId) const;
    // The repayments the loan report counts: the active payments of every
    // loan (the rows Accounts reads less the new loans' money), read lean.
    QList<LoanReport::Payment> getLoanReportPayments() const;
    // Answers the new payment id. `paymentType` is "EMI PAYMENT",
    // "PART PAYMENT" or "FULL SETTLEMENT" (any case, trimmed).
    qint64 addLoanPayment(qint64 loanId, const QString &paymentDate, const QString &paymentType, double principal,
                          double interest, const QString &paymentMode, const QString &referenceNumber,
                          const QString &notes);
    // 1 when cancelled, 0 when it was already cancelled.
    int cancelLoanPayment(qint64 paymentId);

    // The date `months` calendar months later, the day clamped to the month.
    static QDate shiftLoanEmiMonth(const QDate &date, int months);
    // "yyyy-MM-dd".
    static QString loanDateOnly(const QDate &date);

private:
    Database &m_database;
};

} // namespace erp
