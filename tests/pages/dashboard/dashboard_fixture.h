/*
 * Gives each dashboard test a fresh session over a database that already holds a company, and
 * takes windows, session and database down again afterwards. A test signs in first, then writes
 * its rows and opens its widgets. The row writers insert straight into the tables, so they update
 * no related records, and they share one counter to keep their generated numbers apart. A subclass
 * that owns widgets must release them before calling the base TearDown, which deletes every
 * parentless window.
 */
#pragma once

#include "database/company/company_store.h"
#include "database/database_helper.h"
#include "database/users/user_store.h"
#include "models/users/app_access_policy.h"
#include "services/session/session_context.h"
#include "support/kept_money_check.h"
#include "support/qstring_printer.h"
#include "support/test_session.h"
#include "support/test_writes.h"
#include "utils/timestamp.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace erp::test {

// The shared database in the test's own home, a cheap password work factor,
// an in-memory secure store, a company with two branches, and helpers that
// write the rows the dashboard reads.
class DashboardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before anything in the test hashes a password, and unset in TearDown so that it does
        // not reach later tests.
        qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
        store = std::make_shared<MemorySecureStore>();
        session = makeSession(store);
        db = &helper().database();
        CompanyStore(helper().database())
            .saveCompanyProfile(
                {{QStringLiteral("business_name"), QStringLiteral("Zuri Traders")}},
                {{{QStringLiteral("id"), 0}, {QStringLiteral("branch_name"), QStringLiteral("North")}},
                 {{QStringLiteral("id"), 0}, {QStringLiteral("branch_name"), QStringLiteral("South")}}});
        // The session was made before the company was saved, so it has to reload to see the name
        // and the two branches.
        session->reloadCompanyConfiguration(helper());
    }

    void TearDown() override
    {
        // Deleting one window may destroy another in the list. A QPointer then turns null, and
        // deleting null does nothing, so no window is deleted twice.
        QList<QPointer<QWidget>> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // The list of top-level widgets also holds dialogs that have a parent; those are
            // destroyed with it and are left out here.
            if (!widget->parentWidget())
                windows.append(widget);
        }
        for (const QPointer<QWidget> &window : windows)
            delete window.data();
        // Carries out pending deleteLater() calls now, as no event loop is running to do it, so
        // those objects are gone before the session and database they may use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The order matters from here on: widgets are gone, then the session ends, and the
        // database is closed only after the money check.
        session.reset();
        expectProgramMoneyMatchesRecords();
        helper().closeDatabase();
        qunsetenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
    }

    // One instance serves the whole process, which is why each test closes the database at its
    // end.
    static DatabaseHelper &helper() { return DatabaseHelper::instance(); }
    static UserStore users() { return UserStore(helper().database()); }

    qint64 adminId()
    {
        return db->scalar(QStringLiteral("SELECT id FROM app_users WHERE username = 'admin'")).toLongLong();
    }

    // Returns void because ASSERT_TRUE can only be used in a void function.
    void signInAdmin()
    {
        // The password is set only while the stored hash is empty (a null reads as empty too), so
        // a test may sign the administrator in more than once.
        if (db->scalar(QStringLiteral("SELECT password_hash FROM app_users WHERE username = 'admin'"))
                .toString()
                .isEmpty())
            users().setInitialAppUserPassword(adminId(), QStringLiteral("admin-pass"));
        ASSERT_TRUE(session->login(helper(), QStringLiteral("admin"), QStringLiteral("admin-pass")));
    }

    // Creates a user of the role (as the administrator) with the role's
    // default modules, or the given ones, and signs it in.
    void signInAs(const QString &role, const QString &branch = QStringLiteral("All Branches"),
                  const std::optional<QSet<QString>> &keys = std::nullopt)
    {
        signInAdmin();
        // The role gives the user name in lower case without spaces: "Sales" becomes "salesuser".
        // Two calls with the same role in one test therefore use the same name.
        const QString name = role.toLower().remove(QLatin1Char(' ')) + QStringLiteral("user");
        users().saveAppUser(session->actor(), std::nullopt, name, role + QStringLiteral(" Person"), role, branch,
                            QStringLiteral("pass1"), keys.value_or(AppAccessPolicy::defaultsForRole(role)));
        // The administrator was signed in only to create the user; the same session object is then
        // used for the new login.
        session->logout(helper());
        ASSERT_TRUE(session->login(helper(), name, QStringLiteral("pass1")));
    }

    // The mobile number is "98" and the counter padded to eight digits, so a counter of 1 gives
    // "9800000001".
    qint64 customer(const QString &name, double opening = 0.0, const QString &type = QStringLiteral("receivable"))
    {
        return erp::test::insert(
            *db, QStringLiteral("customers"),
            {{QStringLiteral("name"), name},
             {QStringLiteral("mobile"), QStringLiteral("98%1").arg(++m_serial, 8, 10, QLatin1Char('0'))},
             {QStringLiteral("opening_balance"), opening},
             {QStringLiteral("balance_type"), type}});
    }

    // The received amount fills both advance_paid and received_amount, but no payment row is
    // written. The customer id is a QVariant, so it can be null; id 7 gives the name "Customer 7".
    qint64 bill(const QVariant &customerId, const QString &date, double total,
                const QString &branch = QStringLiteral("North"), double received = 0.0,
                const QString &status = QStringLiteral("ACTIVE"))
    {
        return erp::test::insert(
            *db, QStringLiteral("bills"),
            {{QStringLiteral("bill_number"), QStringLiteral("BILL-%1").arg(++m_serial, 5, 10, QLatin1Char('0'))},
             {QStringLiteral("bill_type"), QStringLiteral("NON-GST")},
             {QStringLiteral("branch"), branch},
             {QStringLiteral("customer_id"), customerId},
             {QStringLiteral("customer_name"), QStringLiteral("Customer %1").arg(customerId.toString())},
             {QStringLiteral("bill_date"), date},
             {QStringLiteral("grand_total"), total},
             {QStringLiteral("advance_paid"), received},
             {QStringLiteral("received_amount"), received},
             {QStringLiteral("bill_status"), status}});
    }

    // Adds only the payment row and leaves the bill's received amount as it was, so a test that
    // needs both must set both. A null billId stores a payment tied to no bill.
    qint64 payment(qint64 customerId, const QVariant &billId, const QString &date, double amount,
                   const QString &branch = QStringLiteral("North"))
    {
        return erp::test::insert(
            *db, QStringLiteral("customer_payments"),
            {{QStringLiteral("receipt_number"), QStringLiteral("REC-%1").arg(++m_serial, 5, 10, QLatin1Char('0'))},
             {QStringLiteral("customer_id"), customerId},
             {QStringLiteral("bill_id"), billId},
             {QStringLiteral("payment_date"), date},
             {QStringLiteral("branch"), branch},
             {QStringLiteral("amount"), amount},
             {QStringLiteral("created_at"), Timestamp::now()}});
    }

    qint64 jobCard(const QString &status, const QString &delivery, const QString &customerName = QStringLiteral("Ravi"))
    {
        return erp::test::insert(
            *db, QStringLiteral("service_job_cards"),
            {{QStringLiteral("job_card_number"), QStringLiteral("JC-%1").arg(++m_serial, 3, 10, QLatin1Char('0'))},
             {QStringLiteral("service_category"), QStringLiteral("CCTV")},
             {QStringLiteral("customer_name"), customerName},
             {QStringLiteral("product_or_project"), QStringLiteral("Camera")},
             {QStringLiteral("estimate_date"), QStringLiteral("2026-04-01")},
             {QStringLiteral("delivery_date"), delivery},
             {QStringLiteral("delivery_time"), QStringLiteral("10:00")},
             {QStringLiteral("job_status"), status}});
    }

    // Stock and minimum are QVariants so that a test can store null as well as a number.
    qint64 product(const QString &name, const QVariant &stock, const QVariant &minimum)
    {
        return erp::test::insert(*db, QStringLiteral("products"),
                                 {{QStringLiteral("name"), name},
                                  {QStringLiteral("stock"), stock},
                                  {QStringLiteral("minimum_stock"), minimum}});
    }

    // The texts of every label under the widget, in creation order.
    static QStringList labelTexts(const QWidget *root)
    {
        // Hidden labels are included, since findChildren() does not look at visibility.
        QStringList texts;
        for (const QLabel *label : root->findChildren<QLabel *>())
            texts.append(label->text());
        return texts;
    }

    // Borrowed from the helper and not owned; set in SetUp and not to be used once TearDown has
    // closed the database.
    Database *db = nullptr;
    // Shared with the session, so its contents survive when the session is replaced.
    std::shared_ptr<MemorySecureStore> store;
    std::unique_ptr<SessionContext> session;

private:
    // Raised before each use and shared by the writers: a customer written first takes 1, and a
    // bill after it becomes "BILL-00002". It starts at 0 in every test, as each one gets its own
    // fixture object.
    int m_serial = 0;
};

} // namespace erp::test
