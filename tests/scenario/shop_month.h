#pragma once

#include "scenario/shop_day.h"

#include <QComboBox>
#include <QDateTime>
#include <QString>

namespace erp {
class CustomerLedgerPage;
class GstFilingPage;
class ReportsPage;
} // namespace erp

namespace erp::test {

// A shop's month and the turn of its financial year with the whole program.
// The process runs on a clock the test moves (a preloaded fake clock that
// reads the time from a file), so every screen, store and SQLite itself sees
// the days pass. At each close the figures are read from the screens as the
// user sees them and held against each other.
class ShopMonth : public ShopDay {
protected:
    void SetUp() override;

    // Sets the wall clock of the whole process to this local time; it runs
    // on from there.
    void moveClockTo(const QDateTime &when);

    // --- the month's steps -------------------------------------------------
    void aPurchaseWithASerialProduct();
    void theMonthsExpenses();
    void theLoanEmiPaid();
    // The regular customer's bill of this many cables, with this received.
    void aCableBillForTheRegular(int cables, const QString &received);
    void aBillOnCreditForTheRegular();
    void aBillInTheNewYear();
    // The regular customer pays on account; the money is her due's, not an advance.
    void moneyOnAccountFromTheCustomer();
    // A new customer who owes an opening balance pays part of it on account:
    // the money pays the opening due and is no advance.
    void moneyOnAccountAgainstAnOpeningDue();
    // Pays this much "No bill (on account)" from the customer's ledger; the
    // saved dialog's lines. `chooseBranch`: the first branch is picked first.
    QStringList payOnAccount(const QString &customer, const QString &amount, bool chooseBranch);
    // The technician's absent day and salary advance, then the month's salary.
    void theTechniciansAttendanceAndAdvance();
    void theMonthsSalaryPaid();
    // The enquiry's quotation, made from the lead and left through the sidebar.
    void aQuotationFromTheLead();
    // A job card for a customer of another state, invoiced with IGST.
    void anInterStateServiceInvoice();
    // A registered customer in Bengaluru billed from New Bill: the screen
    // shows IGST and the place of supply, and the bill carries IGST.
    void anInterStateBillFromNewBill();
    // Another Karnataka customer's quotation, saved as IGST, becomes an IGST bill.
    void anInterStateQuotationConvertedToABill();
    // The counter names the town typed at company set-up.
    void theShopsTownOnTheCounter();
    // No label under the page names another town; `named`: one names this.
    static void expectTheShopsTown(QWidget *page, bool named);

    // The program is updated overnight: its file is as the version before the
    // kept report, GST and customer-balance figures left it at a clean close,
    // so the next start fills them again.
    void theProgramUpdatedOvernight();

    // --- the closes ----------------------------------------------------------
    // The customer's figures on the ledger (for this financial year), the
    // customer list and the dashboard agree; the ledger's closing is returned.
    double customerFiguresAgree(const QString &financialYear);
    void stockAgreesEverywhere();
    void cashAndBankAgreeWithTheirList();
    void salesAgreeAcrossTheReports();
    // The dashboard's month tiles, read from the figures kept as bills and
    // receipts are saved, hold what the reports and the receipts hold.
    void theDashboardsMonthAgreesWithTheReports();
    // The filing assistant's March holds the P&L's GST and the invoice's IGST.
    void gstAgreesWithTheReports();
    void monthEnd();
    void yearEnd(double closingOfTheOldYear);

    // Opens the customer's ledger from the customer list, on this year.
    CustomerLedgerPage *openLedgerOf(const QString &customer, const QString &financialYear);
    ReportsPage *openReports();
    GstFilingPage *openGstFiling();
    // A report tab's metric card value as shown ("₹1234.00").
    static QString metricShown(QWidget *tabView, const QString &title);
    // "₹1,234.50", "+ ₹12.00", "- ₹3.00" as a number of rupees, and back.
    static double rupees(const QString &shown);
    static QString shownRupees(double amount);
    // Picks this item of the combo box as a click on it does.
    static void chooseIn(QComboBox *combo, const QString &item);

    // What the customer's money screens show for the regular customer.
    struct CustomerMoneyShown {
        double due = 0.0;
        double advance = 0.0;
    };
    CustomerMoneyShown customerMoneyShown();

    // The IGST the inter-state invoices showed when they were saved.
    double igstInvoiced = 0.0;
};

} // namespace erp::test
