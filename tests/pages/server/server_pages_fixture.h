#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_http_transport.h"
#include "data/api/ostrel_server_session.h"
#include "data/api/ostrel_sign_in.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/server/module_card.h"
#include "support/fake_company_server.h"
#include "support/find_child.h"
#include "support/future_wait.h"
#include "support/test_certificates.h"
#include "widgets/page_stack.h"

#include "fake_server_connections.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace erp::test {

// A fake company server on 127.0.0.1, sessions signed in against it as the
// connection page signs in, and a page stack to open the server pages on.
class ServerPagesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(2000));
        if (security() == FakeCompanyServer::Security::TrustedTls)
            TestCertificates::trustTestAuthority();
        server = std::make_unique<FakeCompanyServer>(security());
        config = std::make_unique<OstrelServerConfig>(OstrelServerConfig::parse(server->address(), true));
        stack = std::make_unique<PageStack>();
        stack->resize(1280, 720);
    }

    void TearDown() override
    {
        stack.reset();
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(0));
        server.reset();
    }

    // Plain HTTP on loopback unless a test asks for HTTPS.
    virtual FakeCompanyServer::Security security() const { return FakeCompanyServer::Security::Plain; }

    // Signs in a server user with this role, branch scope and permissions
    // against a server of this API level.
    OstrelServerSession signIn(int level, const QString &role, const QString &scope,
                               const QStringList &permissions = {})
    {
        nlohmann::ordered_json granted = nlohmann::ordered_json::array();
        for (const QString &permission : permissions)
            granted.push_back(permission.toStdString());
        const nlohmann::ordered_json login = {{"access_token", "tok-server-pages"},
                                              {"user",
                                               {{"id", 12},
                                                {"username", "ravi"},
                                                {"full_name", "Ravi Kumar"},
                                                {"role", role.toStdString()},
                                                {"branch_scope", scope.toStdString()},
                                                {"permissions", granted}}}};
        const nlohmann::ordered_json capabilities = {{"package_version", level},
                                                     {"base_api_version", level},
                                                     {"schema_tables", 70},
                                                     {"create", {"customer"}},
                                                     {"update", {"customer"}},
                                                     {"job_card_scope", "all"},
                                                     {"excluded", nlohmann::ordered_json::array()}};
        server->answerOnce("POST", QStringLiteral("api/v1/login"), FakeAnswer::json(200, login));
        server->answerOnce("GET", QStringLiteral("api/v1/backend-capabilities"), FakeAnswer::json(200, capabilities));
        return resultOf(
            OstrelSignIn::signInAndLoadCapabilities(*config, QStringLiteral("ravi"), QStringLiteral("secret-pass")));
    }

    // Puts the page on the stack and shows the stack as a window.
    template <typename Page> Page *show(Page *page)
    {
        stack->push(page);
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        return page;
    }

    // Clicks a card as a user does; answers the name of the page on top then.
    QString tap(QWidget *card)
    {
        QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(card->width() / 2, card->height() / 2));
        QCoreApplication::processEvents();
        return stack->top() ? stack->top()->objectName() : QString();
    }

    std::unique_ptr<FakeCompanyServer> server;
    std::unique_ptr<OstrelServerConfig> config;
    std::unique_ptr<PageStack> stack;
};

// The title and subtitle a card shows, read from its labels.
struct CardText {
    QString title;
    QString subtitle;
    bool operator==(const CardText &) const = default;
};

inline void PrintTo(const CardText &card, std::ostream *os)
{
    *os << '"' << card.title.toStdString() << "\" over \"" << card.subtitle.toStdString() << '"';
}

inline CardText textOf(const QWidget *card)
{
    return {child<QLabel>(card, "module-card-title")->text(), child<QLabel>(card, "module-card-subtitle")->text()};
}

// The object names of the cards of a page, top to bottom.
inline QStringList cardNames(const QWidget *page)
{
    QList<ModuleCard *> cards = page->findChildren<ModuleCard *>();
    std::sort(cards.begin(), cards.end(), [](const QWidget *a, const QWidget *b) {
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    QStringList names;
    for (const ModuleCard *card : cards)
        names.append(card->objectName());
    return names;
}

} // namespace erp::test
