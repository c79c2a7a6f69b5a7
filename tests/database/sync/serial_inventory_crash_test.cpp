// A process killed while it applies serial inventory pages leaves every
// product wholly applied or untouched, the download flag down and the
// stream's cursor where it was; the next apply ends as an uninterrupted one.
#include "serial_inventory_fixture.h"

#include "support/child_process.h"

#include <QFile>
#include <QRandomGenerator>
#include <QThread>

namespace erp::test {
namespace {

constexpr int kProducts = 8;
// Eight products make a page of 2000 serials. Keep this at or below 1000, since bigPage gives each
// product a block of 1000 serial ids.
constexpr int kSerials = 250;

// Applies the page in ERP_TEST_SERIAL_PAGE to ERP_TEST_SERIAL_DB over and
// over until it is killed.
int applySerialPagesUntilKilled()
{
    auto db = Database::open(qEnvironmentVariable("ERP_TEST_SERIAL_DB"));
    QFile pageFile(qEnvironmentVariable("ERP_TEST_SERIAL_PAGE"));
    if (!pageFile.open(QIODevice::ReadOnly))
        return 2;
    const auto inventoryPage = nlohmann::ordered_json::parse(pageFile.readAll().toStdString());
    // Created only after the database is open and the page is parsed, so the parent's random wait
    // is spent on applying and not on start-up. If the page cannot be opened, the role returns
    // earlier and the parent's wait for this file fails.
    QFile ready(qEnvironmentVariable("ERP_TEST_READY"));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    for (;;) {
        SerialInventoryStore::apply(*db, inventoryPage, {}, SerialInventoryFixture::address(),
                                    SerialInventoryFixture::localUser(), SerialInventoryFixture::serverUser());
    }
}
// Initialising this constant registers the role, and its name must match the one the test gives to
// ChildProcess.
const bool kApplyRole = ChildProcess::addRole("apply-serial-pages-until-killed", applySerialPagesUntilKilled);

class SerialInventoryCrash : public SerialInventoryFixture {
protected:
    Json bigPage()
    {
        Json items = Json::array();
        for (int p = 0; p < kProducts; ++p) {
            Json serials = Json::array();
            for (int s = 0; s < kSerials; ++s) {
                // Ids do not overlap between products: product 0 has 1000 to 1249 and product 7
                // has 8000 to 8249.
                serials.push_back(serial(1000 * (p + 1) + s, "K" + std::to_string(p) + "-" + std::to_string(s), {},
                                         kServerProduct + p));
            }
            items.push_back(snapshot(serials, kSerials, kServerProduct + p));
        }
        return page(items);
    }
    void provenProducts()
    {
        // Starts at 1 because product 0 of the page is kServerProduct itself, which is left to the
        // fixture.
        for (int p = 1; p < kProducts; ++p)
            provenProduct(kServerProduct + p, 0, QStringLiteral("Camera %1").arg(p));
    }
};

TEST_F(SerialInventoryCrash, KilledApplyLeavesProductsWholeOrUntouched)
{
    provenProducts();
    const Json inventoryPage = bigPage();
    // The first file takes the page without interruption; its inventory text is the result that
    // each trial must reach.
    applyPage(inventoryPage);
    const std::string uninterrupted = inventory();
    ASSERT_EQ(count(QStringLiteral("product_serials")), kProducts * kSerials);

    const QString pagePath = testHome() + QStringLiteral("/serial-page.json");
    QFile pageFile(pagePath);
    ASSERT_TRUE(pageFile.open(QIODevice::WriteOnly));
    pageFile.write(QByteArray::fromStdString(inventoryPage.dump()));
    pageFile.close();

    // Copied before freshFile puts the fixture on another database.
    const std::string pageDevice = deviceId;
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        const QString file = QStringLiteral("serial-crash-%1.db").arg(trial);
        freshFile(file);
        provenProducts();
        // The page was made for the first file's installation.
        exec(QStringLiteral("UPDATE offline_sync_meta SET device_id = ?"), {QString::fromStdString(pageDevice)});
        const QString ready = testHome() + QStringLiteral("/serial-ready-%1").arg(trial);
        QMap<QByteArray, QByteArray> variables;
        variables.insert("ERP_TEST_READY", ready.toUtf8());
        variables.insert("ERP_TEST_SERIAL_DB", (testHome() + QLatin1Char('/') + file).toUtf8());
        variables.insert("ERP_TEST_SERIAL_PAGE", pagePath.toUtf8());
        {
            // The inner block ends the child object's life before the file is reopened.
            ChildProcess child(QStringLiteral("apply-serial-pages-until-killed"), testHome(), variables);
            ASSERT_TRUE(child.started());
            ASSERT_TRUE(waitForFile(ready, 30000));
            // Waits 5 to 399 ms, as the upper bound is excluded. The checks below must hold
            // wherever the kill lands, so they do not depend on the moment drawn.
            QThread::msleep(QRandomGenerator::global()->bounded(5, 400));
            child.kill();
        }
        // The old handle goes first, so the checks read the file through a new connection, as a
        // restarted program would.
        db.reset();
        db = Database::open(testHome() + QLatin1Char('/') + file);

        EXPECT_EQ(applyingFlag(), 0);
        // No row means that no cursor was stored, even if whole passes over the page finished
        // before the kill.
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_download_state WHERE entity = "
                                        "'serial-inventory'")),
                  0);
        for (int p = 0; p < kProducts; ++p) {
            const qint64 serverProduct = kServerProduct + p;
            const qint64 local = mappedLocal(QStringLiteral("product"), serverProduct);
            const qint64 serials =
                number(QStringLiteral("SELECT COUNT(*) FROM product_serials WHERE product_id = ?"), {local});
            const qint64 links =
                number(QStringLiteral("SELECT COUNT(*) FROM serial_inventory_links WHERE server_product_id = ?"),
                       {serverProduct});
            // The state row tells whether this product was applied, and serials, links and stock
            // must agree with it: all 250 or all 0. Products may differ from one another, so a
            // page can be left partly done but a product cannot.
            const bool applied = number(QStringLiteral("SELECT COUNT(*) FROM serial_inventory_state "
                                                       "WHERE server_product_id = ?"),
                                        {serverProduct}) == 1;
            SCOPED_TRACE(p);
            EXPECT_EQ(serials, applied ? kSerials : 0);
            EXPECT_EQ(links, applied ? kSerials : 0);
            EXPECT_EQ(stockOf(local), applied ? kSerials : 0);
        }
        EXPECT_EQ(count(QStringLiteral("offline_download_issues")), 0);
        // The next cycle's apply ends where an uninterrupted one did.
        applyPage(inventoryPage);
        // Equal text shows that applying over a partly applied page neither loses nor repeats
        // serials.
        EXPECT_EQ(inventory(), uninterrupted);
    }
}

} // namespace
} // namespace erp::test
