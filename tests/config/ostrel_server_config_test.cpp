#include "config/ostrel_server_config.h"

#include "utils/erp_error.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace erp {
namespace {

const QString kStructure = QStringLiteral("Enter a server address without a password, query or fragment.");
const QString kHttps =
    QStringLiteral("Use a secure address (https://), or allow an unsecured address for a local connection.");

struct ParseCase {
    const char *text;
    bool allowLocalHttp;
    const char *endpoint; // empty when the address is refused
    const QString *message;
};

class OstrelServerConfigParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(OstrelServerConfigParse, NormalisesOrRefusesWithItsSentence)
{
    const ParseCase &c = GetParam();
    if (c.message == nullptr) {
        const OstrelServerConfig config = OstrelServerConfig::parse(QString::fromUtf8(c.text), c.allowLocalHttp);
        EXPECT_EQ(config.endpointText(), QString::fromUtf8(c.endpoint));
        EXPECT_EQ(config.timeout(), std::chrono::seconds(8));
        return;
    }
    try {
        OstrelServerConfig::parse(QString::fromUtf8(c.text), c.allowLocalHttp);
        FAIL() << "accepted " << c.text;
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(), *c.message) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OstrelServerConfigParse,
    ::testing::Values(
        ParseCase{" https://10.0.0.5:8443 ", false, "https://10.0.0.5:8443/", nullptr},
        ParseCase{"http://192.168.1.20:8000/erp", true, "http://192.168.1.20:8000/erp/", nullptr},
        ParseCase{"http://192.168.1.20:8000/erp", false, "", &kHttps},
        ParseCase{"http://localhost:8000", true, "http://localhost:8000/", nullptr},
        ParseCase{"http://[::1]:8000/", true, "http://[::1]:8000/", nullptr},
        ParseCase{"http://172.16.0.1", true, "http://172.16.0.1/", nullptr},
        ParseCase{"http://172.31.255.255", true, "http://172.31.255.255/", nullptr},
        ParseCase{"http://172.32.0.1", true, "", &kHttps}, ParseCase{"http://10.0.0.256", true, "", &kHttps},
        ParseCase{"http://169.254.1.1", true, "", &kHttps}, ParseCase{"http://100.64.0.1", true, "", &kHttps},
        ParseCase{"http://8.8.8.8", true, "", &kHttps}, ParseCase{"http://erp.example.com", true, "", &kHttps},
        ParseCase{"http://[fe80::1]", true, "", &kHttps},
        ParseCase{"https://erp.example.com", false, "https://erp.example.com/", nullptr},
        ParseCase{"HTTPS://ERP.Example.com:443/Api", false, "https://erp.example.com/Api/", nullptr},
        ParseCase{"https://10.0.0.5:8443/?", false, "", &kStructure},
        ParseCase{"https://10.0.0.5:8443/#", false, "", &kStructure},
        ParseCase{"https://10.0.0.5:8443/?a=1", false, "", &kStructure},
        ParseCase{"https://admin:secret@10.0.0.5", false, "", &kStructure},
        ParseCase{"https://@10.0.0.5", false, "", &kStructure}, ParseCase{"ftp://10.0.0.5", false, "", &kStructure},
        ParseCase{"https://10.0.0.5:0", false, "", &kStructure},
        ParseCase{"https://10.0.0.5:65535", false, "https://10.0.0.5:65535/", nullptr},
        ParseCase{"10.0.0.5:8443", false, "", &kStructure}, ParseCase{"", false, "", &kStructure},
        ParseCase{"https:///path", false, "", &kStructure}));

TEST(OstrelServerConfig, DerivedAddressesResolveUnderTheBasePath)
{
    const auto config = OstrelServerConfig::parse(QStringLiteral("https://10.0.0.5:8443/erp"), false);
    EXPECT_EQ(config.loginUri().toString(), QStringLiteral("https://10.0.0.5:8443/erp/api/v1/login"));
    EXPECT_EQ(config.healthUri().toString(), QStringLiteral("https://10.0.0.5:8443/erp/health"));
    EXPECT_EQ(config.backendCapabilitiesUri().toString(),
              QStringLiteral("https://10.0.0.5:8443/erp/api/v1/backend-capabilities"));
    EXPECT_TRUE(config == OstrelServerConfig::parse(QStringLiteral("https://10.0.0.5:8443/erp/"), false));
}

TEST(OstrelServerConfig, CustomersAddressCarriesTheSearchOnlyWhenGiven)
{
    const auto config = OstrelServerConfig::parse(QStringLiteral("https://10.0.0.5:8443"), false);
    const QUrl withSearch = config.customersUri(200, QStringLiteral("  ravi "));
    EXPECT_EQ(withSearch.path(), QStringLiteral("/api/v1/customers"));
    EXPECT_EQ(withSearch.query(), QStringLiteral("limit=100&offset=200&q=ravi"));
    for (const QString &blank : {QString(), QStringLiteral("   ")}) {
        EXPECT_EQ(config.customersUri(0, blank).query(), QStringLiteral("limit=100&offset=0"));
    }
}

TEST(OstrelServerConfig, HostTestAcceptsOnlyLoopbackAndPrivateIpv4)
{
    const struct {
        const char *host;
        bool passes;
    } cases[] = {{"localhost", true},   {"::1", true},          {"127.0.0.1", true},   {"10.1.2.3", true},
                 {"192.168.0.1", true}, {"192.169.0.1", false}, {"172.15.0.1", false}, {"1.2.3", false},
                 {"a.b.c.d", false},    {"1.2.3.4.5", false},   {"fe80::1", false}};
    for (const auto &c : cases) {
        EXPECT_EQ(OstrelServerConfig::isPrivateIpv4OrLoopback(QString::fromLatin1(c.host)), c.passes) << c.host;
    }
}

} // namespace
} // namespace erp
