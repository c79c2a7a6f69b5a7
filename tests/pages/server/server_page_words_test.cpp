// The company-server pages speak the shop's words: what a page shows and
// does, never the names of products, protocols, databases, platforms or
// versions behind it.
#include "pages/server/server_batch_b_page.h"
#include "pages/server/server_data_page.h"
#include "pages/server/server_page_factory.h"

#include "server_pages_fixture.h"
#include "support/shop_words.h"

namespace erp::test {
namespace {

class ServerPageWordsTest : public ServerPagesFixture {};

TEST_F(ServerPageWordsTest, EveryServerMenuAndEntryPageSpeaksTheShopsWords)
{
    using Factory = QWidget *(*)(const OstrelServerConfig &, const OstrelServerSession &);
    const struct {
        const char *name;
        Factory open;
    } pages[] = {
        {"server data",
         [](const OstrelServerConfig &config, const OstrelServerSession &session) -> QWidget * {
             return new ServerDataPage(config, session);
         }},
        {"company server hub",
         [](const OstrelServerConfig &config, const OstrelServerSession &session) -> QWidget * {
             return new ServerBatchBPage(config, session);
         }},
        {"new server quotation", &ServerPageFactory::quotationEntry},
        {"new server purchase", &ServerPageFactory::purchaseEntry},
        {"new server job card", &ServerPageFactory::jobCardEntry},
    };
    // Each level of server the pages word differently.
    for (const int level : {6, 7, 8, 9}) {
        const OstrelServerSession session = signIn(level, QStringLiteral("MD"), QStringLiteral("All Branches"));
        for (const auto &page : pages) {
            SCOPED_TRACE(testing::Message() << page.name << " at level " << level);
            QWidget *shown = show(page.open(*config, session));
            const QStringList texts = pageTexts(shown);
            EXPECT_GT(texts.size(), 3);
            EXPECT_EQ(developerJargon(texts), QStringList()) << texts.join(QStringLiteral(" | ")).toStdString();
            stack->replaceAll(new QWidget);
        }
    }
}

// The rule itself: it finds each kind of name, also inside a sentence, and
// leaves plain shop words and typed addresses alone.
TEST(ShopWordsTest, DeveloperNamesAreFoundAndShopWordsPass)
{
    const QStringList jargon{QStringLiteral("API v9 Finance"),
                             QStringLiteral("Batch B — Sales / Quotation"),
                             QStringLiteral("…stay on PostgreSQL and are not copied into local SQLite."),
                             QStringLiteral("Manage server records on Windows."),
                             QStringLiteral("Allow HTTP for a local connection"),
                             QStringLiteral("Saved to Ostrel Server."),
                             QStringLiteral("Backend support is required.")};
    EXPECT_EQ(developerJargon(jargon), jargon);
    const QStringList shop{QStringLiteral("Finance"),
                           QStringLiteral("Sales / Quotation / Purchase / Job Card"),
                           QStringLiteral("Requires a secure server address (https://)."),
                           QStringLiteral("http://127.0.0.1:28000"),
                           QStringLiteral("Saved to the company server."),
                           QStringLiteral("Service invoice"),
                           QStringLiteral("Developer Sale Receipt")};
    EXPECT_EQ(developerJargon(shop), QStringList());
}

} // namespace
} // namespace erp::test
