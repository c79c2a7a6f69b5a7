#pragma once

#include "database/company/company_store.h"
#include "database/database_helper.h"
#include "database/users/user_store.h"
#include "support/database_fixtures.h"
#include "support/kept_money_check.h"
#include "support/qstring_printer.h"
#include "support/test_session.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace erp::test {

// Opens the shared database in the test's own home, with a cheap password
// work factor and a fresh session on the in-memory secure store.
class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hadIterations = qEnvironmentVariableIsSet("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
        m_oldIterations = qgetenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
        qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
        store = std::make_shared<MemorySecureStore>();
        session = makeSession(store);
        db = &programDatabase();
    }

    void TearDown() override
    {
        session.reset();
        expectProgramMoneyMatchesRecords();
        helper().closeDatabase();
        if (m_hadIterations)
            qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", m_oldIterations);
        else
            qunsetenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
    }

    static DatabaseHelper &helper() { return DatabaseHelper::instance(); }
    static UserStore users() { return UserStore(helper().database()); }

    // The company profile saved as the set-up page saves it, in `city`, and
    // loaded into the session as after that save.
    void saveCompanyIn(const QString &city)
    {
        CompanyStore(helper().database())
            .saveCompanyProfile({{QStringLiteral("business_name"), QStringLiteral("Brivane Traders")},
                                 {QStringLiteral("address_line1"), QStringLiteral("12 Main Road")},
                                 {QStringLiteral("city"), city},
                                 {QStringLiteral("state"), QStringLiteral("Tamil Nadu")},
                                 {QStringLiteral("pin_code"), QStringLiteral("613001")},
                                 {QStringLiteral("phone"), QStringLiteral("9876543210")}},
                                {});
        session->reloadCompanyConfiguration(helper());
    }

    // A Salem shop registered under this GSTIN, saved and loaded as above:
    // the state its sales are made from.
    void saveSalemShopWithGstin(const QString &gstin)
    {
        CompanyStore(helper().database())
            .saveCompanyProfile({{QStringLiteral("business_name"), QStringLiteral("Salem Vision")},
                                 {QStringLiteral("city"), QStringLiteral("Salem")},
                                 {QStringLiteral("gstin"), gstin}},
                                {});
        session->reloadCompanyConfiguration(helper());
    }

    // The seeded administrator, given a password and signed in.
    qint64 signInAdmin(const QString &password = QStringLiteral("admin-pass"))
    {
        const qint64 id = adminId();
        if (db->scalar(QStringLiteral("SELECT password_hash FROM app_users WHERE id = ?"), {id}).toString().isEmpty())
            users().setInitialAppUserPassword(id, password);
        EXPECT_TRUE(session->login(helper(), QStringLiteral("admin"), password));
        return id;
    }

    qint64 adminId()
    {
        return db->scalar(QStringLiteral("SELECT id FROM app_users WHERE username = 'admin'")).toLongLong();
    }

    // Creates a user while the administrator is signed in.
    qint64 createUser(const QString &username, const QString &role, const QString &password = QStringLiteral("pass1"),
                      const QString &branch = QStringLiteral("All Branches"), const QSet<QString> &keys = {})
    {
        return users().saveAppUser(session->actor(), std::nullopt, username, username + QStringLiteral(" Name"), role,
                                   branch, password, keys);
    }

    Row userRow(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM app_users WHERE id = ?"), {id}).value(0);
    }

    qint64 count(const QString &sql, const QVariantList &args = {}) { return db->scalar(sql, args).toLongLong(); }

    // The sentence of the ErpError the call throws; empty when it throws none.
    static QString refusal(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const ErpError &e) {
            return e.toString();
        }
        return {};
    }

    Database *db = nullptr;
    std::shared_ptr<MemorySecureStore> store;
    std::unique_ptr<SessionContext> session;

private:
    bool m_hadIterations = false;
    QByteArray m_oldIterations;
};

} // namespace erp::test
