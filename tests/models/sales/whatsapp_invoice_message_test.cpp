/*
 * Checks the invoice text sent through WhatsApp and the two links that carry it, one for the app
 * and one for the web. The text is built first and then passed to both link builders, and reading
 * it back from each query must give exactly the same text.
 */
#include "models/sales/whatsapp_invoice_message.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace erp {
namespace {

TEST(WhatsAppInvoiceMessageTest, TheMessageAndBothLinksCarryTheTextWhole)
{
    const QString text = WhatsAppInvoiceMessage::text(QStringLiteral("Brivane & Co"), QStringLiteral("Ravi"),
                                                      QStringLiteral("GST-00012"), 1180.0, 500.5, 679.5);
    EXPECT_EQ(text, QStringLiteral("Brivane & Co\n\nCustomer: Ravi\nInvoice No: GST-00012\nTotal: Rs.1180.00\n"
                                   "Received: Rs.500.50\nPending: Rs.679.50\n\nThank you for choosing Brivane & Co."));

    const QUrl app = WhatsAppInvoiceMessage::appLink(QStringLiteral("919876543210"), text);
    EXPECT_EQ(app.scheme(), QStringLiteral("whatsapp"));
    EXPECT_EQ(app.host(), QStringLiteral("send"));
    const QUrlQuery appQuery(app);
    EXPECT_EQ(appQuery.queryItemValue(QStringLiteral("phone"), QUrl::FullyDecoded), QStringLiteral("919876543210"));
    // The shop name holds an ampersand and the text has line breaks. Unless they are
    // percent-encoded, the query would split at the ampersand and the message would be cut short.
    EXPECT_EQ(appQuery.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);
    EXPECT_TRUE(
        app.toString(QUrl::FullyEncoded).startsWith(QStringLiteral("whatsapp://send?phone=919876543210&text=")));

    const QUrl web =
        WhatsAppInvoiceMessage::webLink(QStringLiteral("chat.example"), QStringLiteral("919876543210"), text);
    EXPECT_EQ(web.toString(QUrl::FullyEncoded).section(QLatin1Char('?'), 0, 0),
              QStringLiteral("https://chat.example/919876543210"));
    EXPECT_EQ(QUrlQuery(web).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);
}

} // namespace
} // namespace erp
