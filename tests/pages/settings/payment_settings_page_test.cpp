// The Settings hub driven as a user drives it, against the real database.
#include "database/company/payment_settings_store.h"
#include "pages/settings/app_update_page.h"
#include "pages/settings/company_setup_page.h"
#include "pages/settings/database_backup_page.h"
#include "pages/settings/default_account_settings.h"
#include "pages/settings/payment_settings_page.h"
#include "pages/settings/settings_tile.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace erp::test {
namespace {

// Each name serves both as the table column and, after "payment-", as the object name of its
// input. The order matters too: the save test pairs these names with its typed values by index.
const QStringList kColumns = {
    QStringLiteral("upi_id"),         QStringLiteral("bank_name"), QStringLiteral("account_holder_name"),
    QStringLiteral("account_number"), QStringLiteral("ifsc_code"), QStringLiteral("upi_qr_path")};

// A secure store whose reads fail with something other than "no store here".
class BrokenSecureStore : public SecureStore {
public:
    std::optional<QString> read(const QString &) override { throw GeneralError(QStringLiteral("keyring locked")); }
    void write(const QString &, const QString &) override {}
    void remove(const QString &) override {}
};

// Opens the hub on a page stack of its own, on top of the session and database of the base
// fixture. A test signs in and prepares its rows first and calls open() afterwards, because the
// form shows what was stored when the hub opened.
class PaymentSettingsPageTest : public SessionFixture {
protected:
    void TearDown() override
    {
        // The page was built with references to the session and the database, so the stack goes
        // before the base fixture takes those down. Sending the deferred deletes destroys widgets
        // that were closed with deleteLater() while the session and the database still exist.
        stack.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SessionFixture::TearDown();
    }

    PaymentSettingsPage *open()
    {
        stack = std::make_unique<PageStack>();
        stack->resize(1000, 800);
        // The stack is the page's parent and owns it, so the returned pointer is good only until
        // the stack is reset. The callback stands in for the real log-out and just counts, which
        // leaves the session signed in.
        auto *page = new PaymentSettingsPage(*session, *db, stack.get(), [this] { ++logouts; });
        stack->push(page);
        stack->show();
        // Showing and laying out the widgets takes a round of events. Tests that check isVisible()
        // depend on this, since a widget inside a window that isn't shown reports false.
        QCoreApplication::processEvents();
        return page;
    }

    QLineEdit *field(QWidget *page, const QString &column)
    {
        return child<QLineEdit>(page, QStringLiteral("payment-") + column);
    }

    // Signs in a new user of the role with exactly these permission keys.
    void signInAs(const QString &role, const QSet<QString> &keys, const QString &storedRole = QString())
    {
        // An administrator signs in first, and the new user is created under that session. The
        // login at the end then replaces the administrator with the new user.
        signInAdmin();
        const qint64 id =
            createUser(QStringLiteral("person"), role, QStringLiteral("pass1"), QStringLiteral("All Branches"), keys);
        db->transaction([&](Transaction &txn) {
            // Clearing every key before granting the listed ones removes whatever createUser()
            // allowed by default for the role. Both statements are updates, so a key takes effect
            // only if the user already has a row for it.
            txn.execute(QStringLiteral("UPDATE app_user_permissions SET allowed = 0 WHERE user_id = ?"), {id});
            for (const QString &key : keys)
                txn.execute(
                    QStringLiteral("UPDATE app_user_permissions SET allowed = 1 WHERE user_id = ? AND module_key = ?"),
                    {id, key});
            if (!storedRole.isEmpty())
                txn.execute(QStringLiteral("UPDATE app_users SET role = ? WHERE id = ?"), {storedRole, id});
        });
        // A failed ASSERT leaves only this helper, not the test that called it. The caller would
        // carry on with the administrator still signed in, but the test is reported as failed.
        ASSERT_TRUE(session->login(helper(), QStringLiteral("person"), QStringLiteral("pass1")));
    }

    // A new file holds one blank row; these cases start from none.
    void emptyTable()
    {
        db->transaction([](Transaction &txn) { txn.execute(QStringLiteral("DELETE FROM payment_settings")); });
    }

    std::unique_ptr<PageStack> stack;
    int logouts = 0;
};

// One user and what the hub must show to them. The tiles are listed in display order, since the
// test compares the whole list, and editsPayment covers both the writable fields and the visible
// save button.
struct HubCase {
    const char *name;
    const char *role;
    // As the row stores it, when not the role itself.
    const char *storedRole;
    // Space-separated permission keys.
    const char *keys;
    QStringList tiles;
    bool editsPayment;
};

class HubTilesTest : public PaymentSettingsPageTest, public ::testing::WithParamInterface<HubCase> {};

TEST_P(HubTilesTest, TilesAndPaymentAccessFollowRoleAndPermissions)
{
    const HubCase c = GetParam();
    const QStringList listed = QString::fromLatin1(c.keys).split(QLatin1Char(' '));
    // The split turns "dashboard invoice" into the two keys dashboard and invoice. An empty
    // storedRole leaves the role as createUser() wrote it.
    const QSet<QString> keys(listed.begin(), listed.end());
    signInAs(QString::fromLatin1(c.role), keys, QString::fromLatin1(c.storedRole));
    PaymentSettingsPage *page = open();

    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->tileTitles(), c.tiles);
    // The titles alone would not prove what is on screen, so every tile widget that exists is
    // checked as well: one that is not in the expected list may exist but must be hidden.
    for (SettingsTile *tile : page->findChildren<SettingsTile *>())
        EXPECT_EQ(tile->isVisible(), c.tiles.contains(tile->title())) << tile->title().toStdString();
    EXPECT_TRUE(child<DefaultAccountSettings>(page, "default-account-card")->isVisible());
    // Payment details stay visible to everybody here. Without edit rights the inputs become
    // read-only and the save button disappears, but nothing is hidden from view.
    for (const QString &column : kColumns) {
        EXPECT_TRUE(field(page, column)->isVisible());
        EXPECT_EQ(field(page, column)->isReadOnly(), !c.editsPayment);
    }
    EXPECT_EQ(child<QPushButton>(page, "payment-save")->isVisible(), c.editsPayment);
}

const QString kMobile = QStringLiteral("Mobile Access");
const QString kUpdates = QStringLiteral("App updates");
const QString kData = QStringLiteral("Local data & Company Server Sync");
const QString kCompany = QStringLiteral("Company Profile & Branches");
const QString kBackup = QStringLiteral("Data Management • Backup & Restore");

// Neighbouring cases differ by few keys, which shows what each one opens. The settings key brings
// the company tile and payment editing, data_management brings the sync and backup tiles, and MD
// loses only Mobile Access without user_management. App updates appears in all five cases. The
// lower-case "manager" must behave as the role Manager does.
INSTANTIATE_TEST_SUITE_P(
    Roles, HubTilesTest,
    ::testing::Values(
        HubCase{"SalesWithoutDataManagement", "Sales", "", "dashboard invoice", {kUpdates}, false},
        HubCase{"ManagerStoredInLowerCase", "Manager", "manager", "dashboard settings", {kUpdates, kCompany}, true},
        HubCase{"MdWithEverything",
                "MD",
                "",
                "dashboard settings data_management user_management",
                {kMobile, kUpdates, kData, kCompany, kBackup},
                true},
        HubCase{"MdWithoutUserManagement",
                "MD",
                "",
                "dashboard settings data_management",
                {kUpdates, kData, kCompany, kBackup},
                true},
        HubCase{"AccountWithDataManagementOnly",
                "Account",
                "",
                "dashboard data_management",
                {kUpdates, kData, kBackup},
                false}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(PaymentSettingsPageTest, EveryTileIsTallEnoughToShowItsTitleAndSubtitle)
{
    signInAdmin();
    PaymentSettingsPage *page = open();
    const QList<SettingsTile *> tiles = page->findChildren<SettingsTile *>();
    ASSERT_FALSE(tiles.isEmpty());
    // Wide, and narrow enough for the subtitles to wrap.
    for (const int width : {1000, 380}) {
        stack->resize(width, 800);
        QCoreApplication::processEvents();
        for (SettingsTile *tile : tiles) {
            if (!tile->isVisible())
                continue;
            // Label sizes mean something only once the layout has caught up with the new width, so
            // measuring waits for that. At 380 pixels a subtitle can wrap to more lines and its
            // tile has to grow.
            ASSERT_TRUE(test::layoutSettled(tile)) << width;
            for (const QString &text : {tile->title(), tile->subtitle()}) {
                const QList<QLabel *> labels = tile->findChildren<QLabel *>();
                const auto shown = std::find_if(labels.begin(), labels.end(),
                                                [&text](const QLabel *label) { return label->text() == text; });
                ASSERT_NE(shown, labels.end()) << text.toStdString();
                const QLabel *label = *shown;
                // Wholly inside the card with every line it wraps to.
                const int needed = std::max(label->fontMetrics().height(), label->heightForWidth(label->width()));
                EXPECT_TRUE(tile->rect().contains(label->geometry())) << width << " " << text.toStdString();
                EXPECT_GE(label->height(), needed) << width << " " << text.toStdString();
            }
        }
    }
}

TEST_F(PaymentSettingsPageTest, SavingInsertsOnceThenUpdatesTrimmedValuesWithAnAuditRowEach)
{
    signInAdmin();
    // With no row present the first save has to insert. The second save must then find that row
    // and update it, which is why the count stays at one.
    emptyTable();
    ASSERT_TRUE(session->canAccess(QStringLiteral("settings")));
    PaymentSettingsPage *page = open();
    // Spaces stand before, after or on both sides of the values, so " shop@upi " must be stored as
    // "shop@upi". The account number must keep its leading zeros: " 0012345 " becomes "0012345",
    // which a numeric conversion would shorten to 12345.
    const QStringList typed = {QStringLiteral(" shop@upi "),   QStringLiteral("State Bank "),
                               QStringLiteral("  Brivane"),    QStringLiteral(" 0012345 "),
                               QStringLiteral("SBIN0001234 "), QStringLiteral(" C:/qr.png")};
    for (qsizetype i = 0; i < kColumns.size(); ++i)
        QTest::keyClicks(field(page, kColumns.at(i)), typed.at(i));
    QTest::mouseClick(child<QPushButton>(page, "payment-save"), Qt::LeftButton);

    // The table is read directly after the click with no waiting, so the save has to finish within
    // the click handler. The same holds for isSaving() being false and the button text being back
    // to normal below.
    const Rows rows = db->rawQuery(QStringLiteral("SELECT * FROM payment_settings"));
    ASSERT_EQ(rows.size(), 1);
    for (qsizetype i = 0; i < kColumns.size(); ++i) {
        EXPECT_EQ(rows.first().value(kColumns.at(i)).toString(), typed.at(i).trimmed());
        // The form keeps what was typed until the hub opens again.
        EXPECT_EQ(field(page, kColumns.at(i))->text(), typed.at(i));
    }
    ASSERT_NE(SnackBar::current(page), nullptr);
    EXPECT_EQ(SnackBar::current(page)->text(), QStringLiteral("Payment details saved successfully."));
    EXPECT_TRUE(SnackBar::current(page)->isSuccess());
    EXPECT_FALSE(page->isSaving());
    EXPECT_EQ(child<QPushButton>(page, "payment-save")->text(), QStringLiteral("SAVE PAYMENT DETAILS"));

    // keyClicks() adds to the existing text, so the field is emptied first; otherwise "Canara"
    // would be appended to "State Bank ".
    field(page, QStringLiteral("bank_name"))->clear();
    QTest::keyClicks(field(page, QStringLiteral("bank_name")), QStringLiteral("Canara"));
    QTest::mouseClick(child<QPushButton>(page, "payment-save"), Qt::LeftButton);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payment_settings")), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT bank_name FROM payment_settings")).toString(),
              QStringLiteral("Canara"));
    // Two saves give two audit rows, one for the insert and one for the update. Their details are
    // a fixed sentence, so no bank data gets into the audit table.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = 'UPDATE_PAYMENT_SETTINGS' "
                                   "AND details = 'Payment details changed'")),
              2);
}

TEST_F(PaymentSettingsPageTest, WithSeveralRowsTheLowestIdIsShownAndSaved)
{
    signInAdmin();
    emptyTable();
    // Two rows with different values show which one the form reads. The save must go back to that
    // same row by its id, and an update without that condition would change second@upi as well.
    const qint64 first = insert(*db, QStringLiteral("payment_settings"),
                                {{QStringLiteral("upi_id"), QStringLiteral("first@upi")},
                                 {QStringLiteral("bank_name"), QStringLiteral("First Bank")}});
    const qint64 second =
        insert(*db, QStringLiteral("payment_settings"), {{QStringLiteral("upi_id"), QStringLiteral("second@upi")}});
    PaymentSettingsPage *page = open();
    EXPECT_EQ(field(page, QStringLiteral("upi_id"))->text(), QStringLiteral("first@upi"));
    EXPECT_EQ(field(page, QStringLiteral("bank_name"))->text(), QStringLiteral("First Bank"));

    field(page, QStringLiteral("upi_id"))->clear();
    QTest::keyClicks(field(page, QStringLiteral("upi_id")), QStringLiteral("changed@upi"));
    QTest::mouseClick(child<QPushButton>(page, "payment-save"), Qt::LeftButton);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT upi_id FROM payment_settings WHERE id = ?"), {first}).toString(),
              QStringLiteral("changed@upi"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT upi_id FROM payment_settings WHERE id = ?"), {second}).toString(),
              QStringLiteral("second@upi"));
}

TEST_F(PaymentSettingsPageTest, ASaveAfterTheSettingsPermissionWentIsRefusedAndWritesNothing)
{
    signInAs(QStringLiteral("CEO"), {QStringLiteral("dashboard"), QStringLiteral("settings")});
    emptyTable();
    PaymentSettingsPage *page = open();
    // Typing works only while the field is writable, so the hub has to open with the permission
    // still in place.
    QTest::keyClicks(field(page, QStringLiteral("upi_id")), QStringLiteral("mine@upi"));
    // The permission is taken away while the hub is open.
    db->transaction([](Transaction &txn) {
        // No user is named, so the key is withdrawn from everyone. The session sees the change
        // only after the refresh that follows.
        txn.execute(QStringLiteral("UPDATE app_user_permissions SET allowed = 0 WHERE module_key = 'settings'"));
    });
    session->refresh(helper());
    // Calling the method directly means the refusal has to come from the save itself, whether or
    // not the button is still on screen. An empty table and no audit row show that it stopped
    // before writing either.
    page->savePaymentSettings();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payment_settings")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = 'UPDATE_PAYMENT_SETTINGS'")),
              0);
    ASSERT_NE(SnackBar::current(page), nullptr);
    EXPECT_TRUE(SnackBar::current(page)->text().startsWith(QStringLiteral("Could not save payment details: ")));
    // After the refusal the open form follows the new permissions too: the field that took typing
    // a moment ago is now read-only.
    EXPECT_TRUE(field(page, QStringLiteral("upi_id"))->isReadOnly());
}

TEST_F(PaymentSettingsPageTest, DefaultAccountSwitchRemembersAndForgetsTheSignedInAccount)
{
    signInAdmin();
    PaymentSettingsPage *page = open();
    auto *toggle = child<QCheckBox>(page, "default-account-switch");
    EXPECT_EQ(child<QLabel>(page, "default-account-subtitle")->text(), session->fullName());
    ASSERT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());

    // Each click takes effect at once in the secure store, with no save button involved. Switching
    // on creates the entry and switching off removes it, rather than leaving one behind with an
    // empty value.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(store->entries().contains(QString::fromLatin1(SessionContext::kDefaultAccountKey)));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(store->entries().contains(QString::fromLatin1(SessionContext::kDefaultAccountKey)));

    QTest::mouseClick(child<QPushButton>(page, "log-out-button"), Qt::LeftButton);
    EXPECT_EQ(logouts, 1);
}

TEST_F(PaymentSettingsPageTest, TheSwitchIsShownButDisabledWhileThePasswordMustChange)
{
    const qint64 admin = signInAdmin();
    db->transaction([&](Transaction &txn) {
        txn.execute(QStringLiteral("UPDATE app_users SET must_change_password = 1 WHERE id = ?"), {admin});
    });
    // The flag was written straight to the table, so the session must be refreshed before the page
    // is built from it. The assertion after it makes sure the page really meets that state.
    session->refresh(helper());
    ASSERT_TRUE(session->mustChangePassword());
    PaymentSettingsPage *page = open();
    auto *toggle = child<QCheckBox>(page, "default-account-switch");
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_FALSE(toggle->isEnabled());
    // Clicking the disabled switch must leave the store without an entry, so the check does not
    // rest on the look of the control alone.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(store->entries().contains(QString::fromLatin1(SessionContext::kDefaultAccountKey)));
}

TEST_F(PaymentSettingsPageTest, ASecureStoreThatCannotBeReadShowsTheReadFailure)
{
    // The session is replaced before anyone signs in, so both the sign-in and the page use the
    // failing store. The page must survive the exception: it reports the failure in place of the
    // full name and disables the switch, while logging out still works.
    session = makeSession(std::make_shared<BrokenSecureStore>());
    signInAdmin();
    PaymentSettingsPage *page = open();
    EXPECT_EQ(child<QLabel>(page, "default-account-subtitle")->text(), QStringLiteral("Could not read the setting."));
    EXPECT_FALSE(child<QCheckBox>(page, "default-account-switch")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(page, "log-out-button")->isEnabled());
}

TEST_F(PaymentSettingsPageTest, TilesOpenTheirScreensOverTheHub)
{
    signInAdmin();
    PaymentSettingsPage *page = open();
    QTest::mouseClick(child<SettingsTile>(page, "settings-tile-company-profile"), Qt::LeftButton);
    ASSERT_EQ(stack->depth(), 2);
    auto *company = qobject_cast<CompanySetupPage *>(stack->top());
    ASSERT_NE(company, nullptr);
    EXPECT_FALSE(company->isFirstRun());
    // Each screen is closed again before the next click, because the tiles belong to the hub and
    // it has to be on top. Comparing top() with page shows that the same hub object comes back,
    // not a rebuilt one.
    stack->back();

    QTest::mouseClick(child<SettingsTile>(page, "settings-tile-app-updates"), Qt::LeftButton);
    ASSERT_NE(qobject_cast<AppUpdatePage *>(stack->top()), nullptr);
    stack->back();
    EXPECT_EQ(stack->top(), page);

    QTest::mouseClick(child<SettingsTile>(page, "settings-tile-database-backup"), Qt::LeftButton);
    ASSERT_NE(qobject_cast<DatabaseBackupPage *>(stack->top()), nullptr);
    stack->back();
    EXPECT_EQ(stack->top(), page);

    QTest::mouseClick(child<SettingsTile>(page, "settings-tile-data-connection"), Qt::LeftButton);
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("data-connection-page"));
}

} // namespace
} // namespace erp::test
