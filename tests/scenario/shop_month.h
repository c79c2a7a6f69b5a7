#pragma once

#include "scenario/shop_day.h"

#include <QDateTime>
#include <QString>

namespace erp {
class CustomerLedgerPage;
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
    void aBillInTheNewYear();
    // The counter names the town typed at company set-up.
    void theShopsTownOnTheCounter();
    // No label under the page names another town; `named`: one names this.
    static void expectTheShopsTown(QWidget *page, bool named);

    // --- the closes ----------------------------------------------------------
    // The customer's figures on the ledger (for this financial year), the
    // customer list and the dashboard agree; the ledger's closing is returned.
    double customerFiguresAgree(const QString &financialYear);
    void stockAgreesEverywhere();
    void cashAndBankAgreeWithTheirList();
    void salesAgreeAcrossTheReports();
    void monthEnd();
    void yearEnd(double closingOfTheOldYear);

    // Opens the customer's ledger from the customer list, on this year.
    CustomerLedgerPage *openLedgerOf(const QString &customer, const QString &financialYear);
    ReportsPage *openReports();
    // A report tab's metric card value as shown ("₹1234.00").
    static QString metricShown(QWidget *tabView, const QString &title);
};

} // namespace erp::test
