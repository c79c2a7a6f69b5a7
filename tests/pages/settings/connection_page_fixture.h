/*
 * Brings up a trusted HTTPS company server with canned answers and a visible page stack, so that
 * settings pages can be tested against a real session, controller and preference file. The mode
 * helpers meet at one file on disk: one writes the preference and makes the controller load it,
 * the other reads the raw text back for exact comparison. Tests set the mode or change the
 * signed-in user first and push the page afterwards, so that the page is built on that state.
 */
#pragma once

#include "pages/settings/data_connection_page.h"
#include "pages/settings/server_connection_page.h"
#include "support/find_child.h"
#include "support/modal_dialog_driver.h"
#include "support/test_certificates.h"
#include "widgets/sync_strip_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace erp::test {

// The signed-in administrator's sync engine on the window's navigator, with
// an HTTPS company server that answers the sign-in chain: password sign-in,
// capabilities, device enrolment, device session, health and the company
// identity of server user 7.
class ConnectionPageFixture : public SyncStripFixture {
protected:
    static inline const char *const kCompany = "0f8fad5b-d9cb-469f-a165-70867728950e";

    // The base set-up comes first because the stack shown at the end is ready only after it. The
    // answers are registered before the stack is shown, so a request made from then on finds its
    // reply.
    void SetUp() override
    {
        SyncStripFixture::SetUp();
        TestCertificates::trustTestAuthority();
        server = std::make_unique<FakeCompanyServer>(FakeCompanyServer::Security::TrustedTls);
        server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                       FakeAnswer::json(200, {{"entities", {"customer", "product"}}}));
        server->answer("GET", QStringLiteral("api/v1/device-session/lease"),
                       FakeAnswer::json(200, {{"device_controlled", false}}));
        server->answer("GET", QStringLiteral("api/v1/backend-capabilities"),
                       FakeAnswer::json(200, {{"package_version", 9},
                                              {"base_api_version", 9},
                                              {"schema_tables", 70},
                                              {"create", {"customers", "products"}},
                                              {"update", nlohmann::ordered_json::array()}}));
        server->answer("POST", QStringLiteral("api/v1/login"),
                       FakeAnswer::json(200, {{"access_token", "password-token"}, {"user", serverUser()}}));
        server->answer("POST", QStringLiteral("api/v1/device-session/enroll"),
                       FakeAnswer::json(200, {{"remembered", true}, {"user_id", 7}}));
        server->answer("POST", QStringLiteral("api/v1/device-session/refresh"),
                       FakeAnswer::json(200, {{"access_token", "device-token"}, {"user", serverUser()}}));
        server->answer("POST", QStringLiteral("api/v1/device-session/revoke"),
                       FakeAnswer::json(200, {{"revoked", true}}));
        server->answer(
            "GET", QStringLiteral("health"),
            FakeAnswer::json(
                200,
                {{"status", "ok"}, {"service", "brivane-ostrel-erp"}, {"api_version", 9}, {"database_ready", true}}));
        server->answer("GET", QStringLiteral("api/v1/company-identity"),
                       FakeAnswer::json(200, {{"company_id", kCompany}, {"user_id", 7}}));
        show(stack);
    }

    // The id here must stay equal to the user_id in the enrolment and company identity answers. If
    // one of them changes alone, the sign-in chain describes two different users.
    static nlohmann::ordered_json serverUser()
    {
        return {{"id", 7},
                {"username", "ravi"},
                {"full_name", "Ravi Kumar"},
                {"role", "ADMIN"},
                {"branch_scope", "All Branches"},
                {"permissions", {"sales"}}};
    }

    // Writing the file does not by itself tell the controller, so the load follows at once and
    // keeps both on the same mode.
    void setMode(bool cloud)
    {
        DataConnectionMode(modePath).write(cloud);
        controller->loadConnectionMode();
    }

    // Events are processed once after the push, so that work the page queued while it was built
    // has a chance to run before the test looks at it.
    template <typename Page> Page *push()
    {
        auto *page = new Page(*session, stack);
        stack->push(page);
        QCoreApplication::processEvents();
        return page;
    }

    // A file that cannot be opened gives an empty string, so a comparison with the expected JSON
    // fails instead of stopping the test.
    QString modeFile() const
    {
        QFile file(modePath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Signs in a further user of the role with exactly these permission keys.
    void signInOther(const QString &role, const QSet<QString> &keys)
    {
        const qint64 id =
            createUser(QStringLiteral("other"), role, QStringLiteral("pass1"), QStringLiteral("All Branches"), keys);
        // Clearing every row of the user first removes whatever createUser allowed beyond the
        // keys. With {dashboard, invoice} just those two rows can end at 1. An UPDATE adds no row,
        // so a key without one stays without it.
        db->transaction([&](Transaction &txn) {
            txn.execute(QStringLiteral("UPDATE app_user_permissions SET allowed = 0 WHERE user_id = ?"), {id});
            for (const QString &key : keys)
                txn.execute(
                    QStringLiteral("UPDATE app_user_permissions SET allowed = 1 WHERE user_id = ? AND module_key = ?"),
                    {id, key});
        });
        // Signing in comes last, after the transaction, so the session starts from the final
        // permissions. ASSERT_TRUE leaves this helper alone on failure; the calling test still
        // runs on.
        ASSERT_TRUE(session->login(helper(), QStringLiteral("other"), QStringLiteral("pass1")));
    }
};

} // namespace erp::test
