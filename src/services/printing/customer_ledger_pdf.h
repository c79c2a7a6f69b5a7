#pragma once

#include "models/customers/customer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

class QPagedPaintDevice;

namespace erp {

// The customer ledger statement as an A4 PDF: on every page the business
// name, "CUSTOMER LEDGER" and a rule above and "<business> - Customer Ledger"
// below; then the customer box, the five summary figures (opening, sales,
// returns, received and the balance they leave), the transactions
// (their heading repeated on each page the table continues on) and the
// closing balance. Amounts read "Rs. 1250.00", negative ones "Rs. -300.00".
class CustomerLedgerPdf {
public:
    // What the ledger shows when the statement is made.
    struct Statement {
        QString businessName;
        Customer customer;
        QString branch;
        QString year;
        QString dueFilter;
        QString searchQuery;
        // The whole ledger (opening row first) and the rows the screen lists.
        QList<QVariantMap> ledgerRows;
        QList<QVariantMap> visibleRows;
        double openingBalance = 0.0;
        double totalSales = 0.0;
        double totalReturned = 0.0;
        double totalReceived = 0.0;
        double closingBalance = 0.0;
        double totalDue = 0.0;
        int dueBillCount = 0;
    };

    // Every ledger row when nothing narrows the ledger; otherwise the
    // opening row and the listed rows. Balances stay those of the whole ledger.
    static QList<QVariantMap> statementRows(const Statement &statement);
    // The lines of the customer box, the name first.
    static QStringList customerLines(const Statement &statement);
    // "<name>_Ledger.pdf" with \ / : * ? " < > | as "_", "Customer" for a blank name.
    static QString fileName(const QString &customerName);

    static QByteArray build(const Statement &statement);
    // Draws the statement on a device whose paint area is the A4 sheet.
    static void render(const Statement &statement, QPagedPaintDevice &device);
};

} // namespace erp
