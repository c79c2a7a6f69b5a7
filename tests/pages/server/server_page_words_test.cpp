// The company-server pages speak the shop's words: what a page shows and
// does, never the names of products, protocols, databases, platforms or
// versions behind it.
#include "data/api/v9_catalogue.h"
#include "pages/server/server_data_page.h"
#include "pages/server/server_hub_page.h"
#include "pages/server/server_module_list_page.h"
#include "pages/server/server_page_factory.h"
#include "support/event_wait.h"
#include "support/fake_server_job_cards.h"
#include "support/fake_server_sales.h"
#include "support/shop_words.h"

#include "server_module_fixture.h"

#include <QProgressBar>

#include <functional>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Opens server pages over fake records and collects their texts. The derived set-up adds job cards
// and sales to what the base fixture's server already answers.
class ServerPageWordsTest : public ServerModuleFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the lines after it use the server.
        ServerModuleFixture::SetUp();
        server->serveJobCards(&jobCards);
        server->serveSales(&sales);
    }

    // Shows the page, lets its first reads end and answers what it holds
    // for the user to read then.
    QStringList settledTexts(QWidget *page)
    {
        stack->push(page);
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        // The pages have no common type that could be asked about loading, so their progress bars
        // are the sign: the reads count as ended once none is visible. A page without a bar passes
        // at once.
        EXPECT_TRUE(eventually([page] {
            const QList<QProgressBar *> bars = page->findChildren<QProgressBar *>();
            return std::none_of(bars.cbegin(), bars.cend(), [](const QProgressBar *bar) { return bar->isVisible(); });
        })) << "the page never finished loading";
        // Events still queued after the bars are gone may change the page, so they run before its
        // texts are read.
        EXPECT_TRUE(drainEvents());
        return pageTexts(page);
    }

    // Passed to the server by address in SetUp(). The test fills both before it opens its first
    // page.
    FakeServerJobCards jobCards;
    FakeServerSales sales;
};

using Opener = std::function<QWidget *(const OstrelServerConfig &, const OstrelServerSession &)>;

// A name for failure messages and a function that builds the page. Each call of the opener makes a
// new page, so one list can serve every server level in turn.
struct ServerPage {
    const char *name;
    Opener open;
};

// Every page the server data menu and the business hub open, and the two
// menus themselves.
QList<ServerPage> serverPages()
{
    // The two menus are built by constructors and need a lambda each, while the factory's
    // functions already fit the opener's type.
    QList<ServerPage> pages{
        {"server data",
         [](const OstrelServerConfig &config, const OstrelServerSession &session) -> QWidget * {
             return new ServerDataPage(config, session);
         }},
        {"business hub",
         [](const OstrelServerConfig &config, const OstrelServerSession &session) -> QWidget * {
             return new ServerHubPage(config, session);
         }},
        {"sync of customers and products", &ServerPageFactory::serverSync},
        {"server customers", &ServerPageFactory::customerMasterList},
        {"server products", &ServerPageFactory::productMasterList},
        {"server sales", &ServerPageFactory::salesList},
        {"new server quotation", &ServerPageFactory::quotationEntry},
        {"new server purchase", &ServerPageFactory::purchaseEntry},
        {"server CRM leads", &ServerPageFactory::crmLeadList},
        {"new server job card", &ServerPageFactory::jobCardEntry},
        {"server job cards", &ServerPageFactory::jobCardList},
        {"server loans", &ServerPageFactory::loanModuleList},
        {"server monthly requirement", &ServerPageFactory::monthlyRequirementPlanner},
    };
    // The finance tiles' modules: each list, and the form of a new record.
    for (const V9Module &module : V9Catalogue::v9Modules()) {
        // The module is captured by value: the opener runs after this function has returned, when
        // the loop's reference no longer exists.
        pages.append({"a finance module's list",
                      [module](const OstrelServerConfig &config, const OstrelServerSession &session) -> QWidget * {
                          return new ServerModuleListPage(config, session, module, OstrelApiClient(), {}, false);
                      }});
        // A module without fields gets its list only, as a form would have nothing to fill in.
        if (module.fields.isEmpty())
            continue;
        pages.append({"a finance module's new record",
                      [module](const OstrelServerConfig &config, const OstrelServerSession &session) -> QWidget * {
                          return ServerPageFactory::moduleForm(config, session, OstrelApiClient(), module, std::nullopt,
                                                               json::object());
                      }});
    }
    return pages;
}

TEST_F(ServerPageWordsTest, EveryServerPageSpeaksTheShopsWordsAtEveryServerLevel)
{
    // With a record of each kind the list pages have cards to show, so the words on the cards are
    // checked and not only the empty lines.
    masters.add(FakeServerMasters::Kind::customers, json{{"name", "Ravi Stores"}, {"mobile", "9876543210"}});
    jobCards.add(json{{"job_card_number", "JC-1"}, {"customer_name", "Ravi Stores"}, {"status", "Open"}});
    sales.add(json{{"bill_number", "GST-00001"}, {"customer_name", "Ravi Stores"}, {"grand_total", "1500.00"}});
    const QList<ServerPage> pages = serverPages();
    // Each level of server the pages word differently.
    for (const int level : {6, 7, 8, 9}) {
        // A page is built with the session of its moment, so the new sign-in must come before the
        // pages of that level are opened.
        session = signIn(level, QStringLiteral("MD"), QStringLiteral("All Branches"));
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const ServerPage &page = pages.at(i);
            // The finance modules share two names, so the index is what tells them apart in a
            // failure message.
            SCOPED_TRACE(testing::Message() << page.name << " (" << i << ") at level " << level);
            const QStringList texts = settledTexts(page.open(*config, session));
            // A page with nothing on it would pass the check for jargon without proving anything.
            EXPECT_GT(texts.size(), 1);
            const QStringList jargon = developerJargon(texts);
            EXPECT_TRUE(jargon.isEmpty()) << jargon.join(QStringLiteral(" | ")).toStdString();
            // Takes the checked page off the stack, so that pages do not pile up over the levels.
            stack->replaceAll(new QWidget);
        }
    }
}

// The rule itself: it finds each kind of name, also inside a sentence, and
// leaves plain shop words and typed addresses alone.
TEST(ShopWordsTest, DeveloperNamesAreFoundAndShopWordsPass)
{
    // The result must equal the whole list, so each text has to be found on its own and returned
    // unchanged and in order. One missed text fails the test.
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
