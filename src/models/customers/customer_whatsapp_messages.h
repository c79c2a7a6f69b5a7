#pragma once

#include <QString>

namespace erp {

// The plain-text WhatsApp messages sent about a customer's account. Money is
// "₹" with two decimals and no grouping; lines are joined by line feeds with
// none after the last.
class CustomerWhatsAppMessages {
public:
    // "pending for N day(s)" for days above 0, else "due today".
    static QString ageText(int days);
    // The reminder of the customer list: eight lines, the business name first
    // and last.
    static QString dueReminder(const QString &businessName, const QString &customerName, double due, int days);

    // What the ledger statement tells: the figures of the ledger as shown.
    struct Statement {
        QString businessName;
        QString companyPhone;
        QString customerName;
        QString mobile;
        QString year;
        QString branch;
        QString dueFilter;
        double openingBalance = 0.0;
        double totalSales = 0.0;
        double totalReceived = 0.0;
        double totalDue = 0.0;
        int dueBillCount = 0;
        double closingBalance = 0.0;
    };
    // The ledger statement: totals and the balance status, no transactions;
    // the branch and due filter only when they narrow the ledger.
    static QString ledgerStatement(const Statement &statement);
    // "(3 bills)", "(1 bill)".
    static QString billCount(int count);
};

} // namespace erp
