#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_http_transport.h"
#include "data/api/ostrel_server_session.h"
#include "support/api_failure.h"
#include "support/event_wait.h"
#include "support/fake_company_server.h"
#include "support/qstring_printer.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace erp::test {

// A plain fake company server on 127.0.0.1, its address and a signed-in
// version-9 session. A request the server is told to hold times out after
// 400 ms instead of 8 seconds; every other one has as long as a loaded
// machine needs.
class ApiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(kGenerousWaitMs));
        server = std::make_unique<FakeCompanyServer>();
        server->shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(400));
        config = std::make_unique<OstrelServerConfig>(OstrelServerConfig::parse(server->address(), true));
        session.accessToken = QStringLiteral("token-1");
        session.user.id = 7;
        session.capabilities.packageVersion = 9;
        session.capabilities.baseApiVersion = 9;
        session.capabilities.schemaTables = 70;
    }

    void TearDown() override
    {
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(0));
        FakeCompanyServer::shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(0));
        server.reset();
    }

    // A server of its own kind, with a config for it.
    static OstrelServerConfig configFor(const FakeCompanyServer &other)
    {
        return OstrelServerConfig::parse(other.address(), true);
    }

    std::unique_ptr<FakeCompanyServer> server;
    std::unique_ptr<OstrelServerConfig> config;
    OstrelServerSession session;
};

} // namespace erp::test
