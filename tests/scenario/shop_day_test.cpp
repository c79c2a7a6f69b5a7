// A shop's first day with the whole program, driven as its user drives it.
#include "scenario/shop_day.h"

#include "services/session/session_context.h"
#include "support/secret_service_session.h"
#include "utils/erp_error.h"

namespace erp::test {
namespace {

using ShopDayTest = ShopDay;

TEST_F(ShopDayTest, AFirstDayWithoutAnySecretService)
{
    SHOP_STEP(startProgram());
    SHOP_STEP(chooseAdministratorPassword());
    SHOP_STEP(typeCompanySetup());
    SHOP_STEP(stockTheShelves());
    SHOP_STEP(firstBillForANewCustomer());
    SHOP_STEP(backFromThePreview());
    SHOP_STEP(secondBillForTheSameCustomer());
    SHOP_STEP(addPaymentOnTheFirstBill());
    SHOP_STEP(editTheAdvanceOfTheSecondBill());
    SHOP_STEP(quotationConvertedToABill());
    SHOP_STEP(jobCardForANewCustomer(false));
    SHOP_STEP(partsAndLabourOnTheSheet());
    SHOP_STEP(completeTheJobCard());
    SHOP_STEP(serviceInvoiceSaved());
    SHOP_STEP(salesReturnAtTheCounter());
    // Remembering the sign-in needs a secure store: only that refuses.
    try {
        app->session().setDefaultAccount(true);
        ADD_FAILURE() << "the account was remembered without a secure store";
    } catch (const ErpError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("This account cannot be remembered: this computer has no secure "
                                                  "password store available."));
    }
    SHOP_STEP(closeAndStartAgain());
    SHOP_STEP(connectAndUploadTheDay());
    SHOP_STEP(xeroxBillAtTheCounter());
    SHOP_STEP(softwareSaleAtTheDeveloperDesk());
    SHOP_STEP(stockOfTheDay());
    SHOP_STEP(reportsOfTheDay());
    SHOP_STEP(gstFilingOfTheDay());
    SHOP_STEP(backOfficeOfTheDay());
    SHOP_STEP(paymentDetailsInSettings());
    SHOP_STEP(backupOfTheDay());
    SHOP_STEP(accountForTheClerk());
}

TEST_F(ShopDayTest, TheSameDayWithASecretService)
{
    // A real Secret Service (a keyring daemon on a private bus) behind the
    // program's own key store.
    ERP_REQUIRE_SECRET_SERVICE();
    const std::shared_ptr<SecureStore> secrets = SecretServiceSession::freshKeychainStore();
    SHOP_STEP(startProgram(secrets));
    SHOP_STEP(chooseAdministratorPassword());
    SHOP_STEP(typeCompanySetup());
    SHOP_STEP(stockTheShelves());
    SHOP_STEP(firstBillForANewCustomer());
    SHOP_STEP(backFromThePreview());
    SHOP_STEP(secondBillForTheSameCustomer());
    SHOP_STEP(addPaymentOnTheFirstBill());
    SHOP_STEP(editTheAdvanceOfTheSecondBill());
    SHOP_STEP(quotationConvertedToABill());
    SHOP_STEP(jobCardForANewCustomer(true));
    SHOP_STEP(partsAndLabourOnTheSheet());
    SHOP_STEP(completeTheJobCard());
    SHOP_STEP(serviceInvoiceSaved());
    SHOP_STEP(salesReturnAtTheCounter());
    // The device login's key lives in the secure store only.
    EXPECT_TRUE(secrets->read(QStringLiteral("service_job_card_credential_key_v2")).has_value());

    // Remembered: the next start opens the dashboard without the sign-in form.
    app->session().setDefaultAccount(true);
    EXPECT_TRUE(app->session().defaultAccountEnabled());
    SHOP_STEP(closeWithExitBackup());
    SHOP_STEP(startProgram(secrets, QStringLiteral("dashboard-page")));
    EXPECT_EQ(app->session().username(), QStringLiteral("admin"));
    SHOP_STEP(deviceLoginReadBack());
    SHOP_STEP(connectAndUploadTheDay());
}

} // namespace
} // namespace erp::test
