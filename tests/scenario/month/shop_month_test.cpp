// A shop's March and the turn of its financial year with the whole program,
// driven as its user drives it, on a clock that moves through the month.
#include "scenario/shop_month.h"

#include "database/database_helper.h"

namespace erp::test {
namespace {

using ShopMonthTest = ShopMonth;

TEST_F(ShopMonthTest, AMonthEndAndAYearEndAgreeOnEveryScreen)
{
    // 2 March: the shop opens on the program and sells.
    SHOP_STEP(startProgram());
    SHOP_STEP(chooseAdministratorPassword());
    SHOP_STEP(typeCompanySetup());
    SHOP_STEP(stockTheShelves());
    SHOP_STEP(firstBillForANewCustomer());
    SHOP_STEP(backFromThePreview());
    SHOP_STEP(secondBillForTheSameCustomer());
    SHOP_STEP(addPaymentOnTheFirstBill());

    // 9 March: a quotation turned into a bill and a job card done.
    SHOP_STEP(moveClockTo(QDateTime(QDate(2027, 3, 9), QTime(11, 0))));
    SHOP_STEP(editTheAdvanceOfTheSecondBill());
    SHOP_STEP(quotationConvertedToABill());
    SHOP_STEP(jobCardForANewCustomer(false));
    SHOP_STEP(partsAndLabourOnTheSheet());
    SHOP_STEP(completeTheJobCard());
    SHOP_STEP(serviceInvoiceSaved());
    SHOP_STEP(anInterStateServiceInvoice());

    // 16 March: a return at the counter, the back office, a purchase.
    SHOP_STEP(moveClockTo(QDateTime(QDate(2027, 3, 16), QTime(10, 15))));
    SHOP_STEP(salesReturnAtTheCounter());
    SHOP_STEP(backOfficeOfTheDay());
    SHOP_STEP(aQuotationFromTheLead());
    SHOP_STEP(aPurchaseWithASerialProduct());
    SHOP_STEP(xeroxBillAtTheCounter());
    SHOP_STEP(theShopsTownOnTheCounter());

    // 25 March: the month's bills are paid.
    SHOP_STEP(moveClockTo(QDateTime(QDate(2027, 3, 25), QTime(16, 40))));
    SHOP_STEP(theMonthsExpenses());
    SHOP_STEP(theLoanEmiPaid());
    SHOP_STEP(aBillOnCreditForTheRegular());
    SHOP_STEP(moneyOnAccountFromTheCustomer());
    SHOP_STEP(moneyOnAccountAgainstAnOpeningDue());
    SHOP_STEP(theTechniciansAttendanceAndAdvance());
    SHOP_STEP(anInterStateBillFromNewBill());
    SHOP_STEP(anInterStateQuotationConvertedToABill());

    // 31 March, evening: the month and the year close.
    SHOP_STEP(moveClockTo(QDateTime(QDate(2027, 3, 31), QTime(19, 0))));
    SHOP_STEP(theMonthsSalaryPaid());
    SHOP_STEP(monthEnd());
    double closing = 0.0;
    SHOP_STEP(closing = customerFiguresAgree(QStringLiteral("2026-27")));
    SHOP_STEP(closeWithExitBackup());

    // 1 April: the new financial year opens where the old one closed.
    SHOP_STEP(moveClockTo(QDateTime(QDate(2027, 4, 1), QTime(9, 45))));
    SHOP_STEP(theProgramUpdatedOvernight());
    SHOP_STEP(startProgram());
    SHOP_STEP(signInAgain());
    // The year end below reads the figures this start filled again.
    EXPECT_EQ(db().userVersion(), DatabaseHelper::kSchemaVersion);
    SHOP_STEP(aBillInTheNewYear());
    SHOP_STEP(yearEnd(closing));
}

} // namespace
} // namespace erp::test
