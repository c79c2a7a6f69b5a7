/*
 * Pins the exact text of two values: the access request id made from sixteen bytes, and the
 * pairing link made from a server address, a token and a mobile number. Fixed inputs are compared
 * with full expected strings; freshly generated ids can only be checked for their form and for
 * being different.
 */
#include "services/sync/access_request_id.h"

#include "config/ostrel_server_config.h"
#include "services/sync/mobile_pairing_link.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

TEST(AccessRequestIdTest, IdsAreFreshVersionFourUuidsInLowerCase)
{
    const QString first = newAccessRequestId();
    const QString second = newAccessRequestId();
    EXPECT_NE(first, second);
    // In the 36-character form, position 14 holds the version digit and position 19 the variant
    // digit, whose top two bits are fixed at 10, leaving 8, 9, a or b.
    for (const QString &id : {first, second}) {
        ASSERT_EQ(id.size(), 36);
        EXPECT_EQ(id.at(14), QLatin1Char('4'));
        EXPECT_TRUE(QStringLiteral("89ab").contains(id.at(19))) << id.toStdString();
        EXPECT_EQ(id, id.toLower());
    }
    struct Case {
        QByteArray bytes;
        const char *id;
    };
    // Only six bits of the input are overwritten. In the third case byte 6 turns from 66 into 46,
    // while byte 8 is 88 and already has the right top bits.
    const Case cases[] = {
        {QByteArray(16, '\0'), "00000000-0000-4000-8000-000000000000"},
        {QByteArray(16, '\xff'), "ffffffff-ffff-4fff-bfff-ffffffffffff"},
        {QByteArray::fromHex("00112233445566778899aabbccddeeff"), "00112233-4455-4677-8899-aabbccddeeff"},
        {QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0"), "0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accessRequestIdFromBytes(c.bytes), QString::fromLatin1(c.id));
    EXPECT_THROW(accessRequestIdFromBytes(QByteArray(15, '\0')), ArgumentError);
}

TEST(MobilePairingLinkTest, TheLinkIsTheAddresssPairingPageWithAFormEncodedQuery)
{
    const QString token = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    struct Case {
        const char *address;
        const char *mobile;
        const char *link;
    };
    // A plus sign must become %2B, because form decoding reads a bare one as a space. Addresses
    // with and without a final slash both give a single slash before mobile-pair, and an existing
    // path is kept.
    const Case cases[] = {
        {"https://erp.example.in", "+919876543210",
         "https://erp.example.in/mobile-pair?token=TOKEN&mobile=%2B919876543210"},
        {"https://erp.example.in/ostrel/", "9876543210",
         "https://erp.example.in/ostrel/mobile-pair?token=TOKEN&mobile=9876543210"},
        {"https://127.0.0.1:8443/", "+91 98-7 (6)",
         "https://127.0.0.1:8443/mobile-pair?token=TOKEN&mobile=%2B91%2098-7%20%286%29"},
        {"https://erp.example.in/", "a.b_c~d&e=f/é",
         "https://erp.example.in/mobile-pair?token=TOKEN&mobile=a.b_c~d%26e%3Df%2F%C3%A9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        const OstrelServerConfig config = OstrelServerConfig::parse(QString::fromLatin1(c.address), true);
        EXPECT_EQ(MobilePairingLink::build(config, token, QString::fromUtf8(c.mobile)),
                  QString::fromLatin1(c.link).replace(QStringLiteral("TOKEN"), token));
    }
}

} // namespace
} // namespace erp
