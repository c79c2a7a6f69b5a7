#pragma once

#include "database/company/company_store.h"
#include "database/database_helper.h"
#include "database/users/user_store.h"
#include "pages/login/login_page.h"
#include "services/session/session_context.h"
#include "support/future_wait.h"
#include "support/kept_money_check.h"
#include "support/login_page_wait.h"
#include "support/qstring_printer.h"
#include "support/secret_service_session.h"
#include "support/staff_access_fixture.h"
#include "support/test_session.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace erp::test {

// A sign-in page alone in a shown page stack, on the test's own database,
// with stand-in pages after the sign-in that record how they were built.
class LoginPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hadIterations = qEnvironmentVariableIsSet("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
        m_oldIterations = qgetenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
        qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
        store = std::make_shared<MemorySecureStore>();
        secureStore = chooseSecureStore();
        session = makeSession(secureStore);
        staff = std::make_unique<StaffAccessRig>(secureStore);
        session->setStaffAccess(staff->access.get());
        stack = std::make_unique<PageStack>();
        stack->resize(900, 700);
        stack->show();
    }

    void TearDown() override
    {
        stack.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session.reset();
        staff.reset();
        expectProgramMoneyMatchesRecords();
        helper().closeDatabase();
        if (m_hadIterations)
            qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", m_oldIterations);
        else
            qunsetenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
    }

    static DatabaseHelper &helper() { return DatabaseHelper::instance(); }
    static Database &db() { return helper().database(); }
    static UserStore users() { return UserStore(helper().database()); }

    LoginPage::Routes routes()
    {
        LoginPage::Routes result;
        result.companySetup = [this](bool firstRun, std::function<void()> onCompleted) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("company-setup-stub"));
            setupFirstRun = firstRun;
            setupCompleted = std::move(onCompleted);
            return page;
        };
        result.dashboard = [] {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("dashboard-stub"));
            return page;
        };
        return result;
    }

    // Shows a new sign-in page and lets its start (first-run check, restore) run.
    LoginPage *openLoginPage()
    {
        auto *page = new LoginPage(stack.get(), *session, routes(), reconnect());
        stack->replaceAll(page);
        settle();
        return page;
    }

    // The reconnect dialog as the test wants it to answer.
    LoginPage::StaffReconnect reconnect()
    {
        return [this](QWidget *, qint64 userId) {
            reconnectFor = userId;
            return reconnectRestores;
        };
    }

    // The user's company staff access as the server left it: a managed lease
    // cached on this installation, then revoked or let lapse. The session
    // is left as it was.
    enum class Lease { Revoked, Lapsed };
    void cacheStaffLease(qint64 userId, Lease state)
    {
        staff->access->load(userId);
        ASSERT_TRUE(waitFor(staff->access->accept(staff->serverLease(), StaffAccessRig::kDevice, 12, userId)));
        if (state == Lease::Revoked)
            ASSERT_TRUE(waitFor(staff->access->revoke(userId)));
        else
            staff->pass(std::chrono::seconds(ManagedStaffLease::kOfflineSeconds));
        staff->access->clearSession();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            waitForLoginPages();
        }
    }

    QString topName() const { return stack->top() ? stack->top()->objectName() : QString(); }

    // The text of the snack bar on screen, empty when none.
    QString snack() const
    {
        const SnackBar *bar = SnackBar::current(stack.get());
        return bar ? bar->text() : QString();
    }

    template <typename T> static T *child(QWidget *parent, const QString &name)
    {
        T *found = parent->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    static void type(QWidget *page, const QString &field, const QString &text)
    {
        auto *edit = child<QLineEdit>(page, field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    static void click(QWidget *page, const QString &button)
    {
        QTest::mouseClick(child<QPushButton>(page, button), Qt::LeftButton);
    }

    // The seeded administrator with a password of the test's choosing and no
    // pending password change.
    qint64 prepareAdmin(const QString &password)
    {
        const qint64 id = adminId();
        users().setInitialAppUserPassword(id, password);
        users().changeAppUserPassword(id, password, password);
        return id;
    }

    static qint64 adminId()
    {
        return db().scalar(QStringLiteral("SELECT id FROM app_users WHERE username = 'admin'")).toLongLong();
    }

    static void saveProfile()
    {
        CompanyStore(helper().database())
            .saveCompanyProfile({{QStringLiteral("business_name"), QStringLiteral("Brivane Traders")}}, {});
    }

    static Rows history() { return db().rawQuery(QStringLiteral("SELECT * FROM app_login_history ORDER BY id")); }

    // The secure store the session and staff access use: the in-memory one
    // unless a test suite chooses another.
    virtual std::shared_ptr<SecureStore> chooseSecureStore() { return store; }

    std::shared_ptr<MemorySecureStore> store;
    std::shared_ptr<SecureStore> secureStore;
    std::unique_ptr<SessionContext> session;
    std::unique_ptr<StaffAccessRig> staff;
    bool reconnectRestores = false;
    qint64 reconnectFor = 0;
    std::unique_ptr<PageStack> stack;
    bool setupFirstRun = false;
    std::function<void()> setupCompleted;

private:
    bool m_hadIterations = false;
    QByteArray m_oldIterations;
};

// The sign-in page over each kind of secure store: the in-memory one and the
// program's QtKeychain store over a real Secret Service.
class LoginPageStoreTest : public LoginPageTest, public ::testing::WithParamInterface<SecureStoreKind> {
protected:
    void SetUp() override
    {
        ERP_REQUIRE_SECURE_STORE(GetParam());
        LoginPageTest::SetUp();
    }

    std::shared_ptr<SecureStore> chooseSecureStore() override { return makeSecureStore(GetParam()); }
};

} // namespace erp::test
