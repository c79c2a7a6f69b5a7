// The payment details that the day's bills print, typed once in Settings.
#include "scenario/shop_day.h"

#include "pages/settings/payment_settings_page.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace erp::test {

void ShopDay::paymentDetailsInSettings()
{
    SHOP_STEP(openWorkspace(QStringLiteral("settings")));
    PaymentSettingsPage *settings = nullptr;
    ASSERT_TRUE(waitUntil([this, &settings] {
        settings = qobject_cast<PaymentSettingsPage *>(current());
        return settings && !settings->isLoading();
    }));
    ASSERT_TRUE(settings->canEditPayment());
    typeInto(child<QLineEdit>(settings, QStringLiteral("payment-upi_id")), QStringLiteral(" shop@okbank "));
    typeInto(child<QLineEdit>(settings, QStringLiteral("payment-bank_name")), QStringLiteral("State Bank"));
    typeInto(child<QLineEdit>(settings, QStringLiteral("payment-ifsc_code")), QStringLiteral("SBIN0001234"));
    QTest::mouseClick(child<QPushButton>(settings, QStringLiteral("payment-save")), Qt::LeftButton);
    EXPECT_EQ(scalar(QStringLiteral("SELECT upi_id || '|' || bank_name || '|' || ifsc_code FROM payment_settings "
                                    "ORDER BY id LIMIT 1"))
                  .toString(),
              QStringLiteral("shop@okbank|State Bank|SBIN0001234"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = 'UPDATE_PAYMENT_SETTINGS'")),
              1);
}

} // namespace erp::test
