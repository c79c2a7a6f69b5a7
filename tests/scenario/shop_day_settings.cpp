// The payment details that the day's bills print, typed once in Settings, and
// a backup of the day taken from the Backup & Restore page.
#include "scenario/shop_day.h"

#include "database/database_helper.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/settings/database_backup_page.h"
#include "pages/settings/payment_settings_page.h"
#include "pages/settings/settings_tile.h"
#include "widgets/page_stack.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace erp::test {

// Drives the settings workspace with clicks and keystrokes: one step types the payment details,
// the other runs a backup and ends on the dashboard. Both wait until the page is current and has
// finished loading before they look up widgets by object name, and both check the result in the
// database as well as through the window. Each expects exactly one audit row for its action, so
// neither action may have been audited earlier in the same database.
void ShopDay::paymentDetailsInSettings()
{
    SHOP_STEP(openWorkspace(QStringLiteral("settings")));
    PaymentSettingsPage *settings = nullptr;
    ASSERT_TRUE(waitUntil([this, &settings] {
        settings = qobject_cast<PaymentSettingsPage *>(current());
        return settings && !settings->isLoading();
    }));
    ASSERT_TRUE(settings->canEditPayment());
    // The id is typed with a space before and after it, while the stored value is compared without
    // them, so the check below also covers the trimming.
    typeInto(child<QLineEdit>(settings, QStringLiteral("payment-upi_id")), QStringLiteral(" shop@okbank "));
    typeInto(child<QLineEdit>(settings, QStringLiteral("payment-bank_name")), QStringLiteral("State Bank"));
    typeInto(child<QLineEdit>(settings, QStringLiteral("payment-ifsc_code")), QStringLiteral("SBIN0001234"));
    QTest::mouseClick(child<QPushButton>(settings, QStringLiteral("payment-save")), Qt::LeftButton);
    // Joining the columns lets one comparison cover three fields. In SQL a NULL in any of them
    // turns the whole text into NULL, so a field that was not stored fails here too.
    EXPECT_EQ(scalar(QStringLiteral("SELECT upi_id || '|' || bank_name || '|' || ifsc_code FROM payment_settings "
                                    "ORDER BY id LIMIT 1"))
                  .toString(),
              QStringLiteral("shop@okbank|State Bank|SBIN0001234"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = 'UPDATE_PAYMENT_SETTINGS'")),
              1);
}

void ShopDay::backupOfTheDay()
{
    SHOP_STEP(openWorkspace(QStringLiteral("settings")));
    PaymentSettingsPage *settings = nullptr;
    ASSERT_TRUE(waitUntil([this, &settings] {
        settings = qobject_cast<PaymentSettingsPage *>(current());
        return settings && !settings->isLoading();
    }));
    auto *tile = child<SettingsTile>(settings, QStringLiteral("settings-tile-database-backup"));
    SHOP_STEP(QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center()));
    DatabaseBackupPage *backup = nullptr;
    ASSERT_TRUE(waitUntil([this, &backup] {
        backup = window->findChild<DatabaseBackupPage *>();
        return backup && !backup->isLoading();
    }));
    SHOP_STEP(QTest::mouseClick(child<QPushButton>(backup, QStringLiteral("backup-now")), Qt::LeftButton));
    // The copy runs beside the window; the page says when it is done.
    ASSERT_TRUE(waitUntil([this, backup] {
        // An idle page alone would not tell success from failure, so the success message is
        // required as well. The last message is printed if the wait runs out.
        return !backup->isBusy() && lastSnack() == QStringLiteral("Backup created and validated successfully.");
    })) << lastSnack().toStdString();
    DatabaseHelper::instance().waitForBackupJobs();
    // The day's earlier restart left its exit backup beside it.
    QStringList files;
    // The prefix keeps files with other names out of the count. The size is asserted because
    // files.first() below needs a list that is not empty.
    for (const QString &file : DatabaseHelper::getBackupFiles())
        if (QFileInfo(file).fileName().startsWith(QLatin1String("brivane_erp_")))
            files.append(file);
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(',')).toStdString();
    // The backup is compared with the live table, which works because no customer is added between
    // the copy and this count.
    EXPECT_EQ(DatabaseHelper::inspectBackupFile(files.first())["customers"].get<qint64>(),
              count(QStringLiteral("SELECT COUNT(*) FROM customers")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = 'BACKUP_DATABASE'")), 1);
    QAbstractButton *back = backArrow(backup);
    ASSERT_NE(back, nullptr);
    SHOP_STEP(QTest::mouseClick(back, Qt::LeftButton));
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<DashboardPage *>(top()) != nullptr; }));
}

} // namespace erp::test
