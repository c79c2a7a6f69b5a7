#pragma once

#include "data/api/api_fixture.h"
#include "data/api/import/local_server_sync_service.h"
#include "database/database_helper.h"
#include "database/sqlite/database.h"
#include "support/database_fixtures.h"
#include "support/fake_server_masters.h"
#include "support/test_writes.h"

#include <QUrlQuery>

namespace erp::test {

// The live database of the test's own HOME, the fake company server serving
// its master lists, a signed-in manager and the import service.
class ImportTest : public ApiFixture {
protected:
    using Kind = FakeServerMasters::Kind;
    using json = nlohmann::ordered_json;

    void SetUp() override
    {
        ApiFixture::SetUp();
        programDatabase();
        server->serveMasters(&masters);
        session.user.role = QStringLiteral("Manager");
    }

    void TearDown() override
    {
        ApiFixture::TearDown();
        DatabaseHelper::instance().closeDatabase();
    }

    static Database &db() { return DatabaseHelper::instance().database(); }
    LocalServerSyncService service() { return LocalServerSyncService(db()); }

    static qint64 addCustomer(const QString &name, const QString &mobile, const QVariantMap &more = {})
    {
        QVariantMap row = more;
        row.insert(QStringLiteral("name"), name);
        row.insert(QStringLiteral("mobile"), mobile);
        return insert(db(), QStringLiteral("customers"), row);
    }

    static qint64 addProduct(const QString &name, const QString &barcode, const QString &sku,
                             const QVariantMap &more = {})
    {
        QVariantMap row = more;
        row.insert(QStringLiteral("name"), name);
        row.insert(QStringLiteral("barcode"), barcode);
        row.insert(QStringLiteral("sku"), sku);
        return insert(db(), QStringLiteral("products"), row);
    }

    qint64 serverCustomer(const QString &name, const QString &mobile, const QString &city = {})
    {
        return masters.add(
            Kind::customers,
            json{{"name", name.toStdString()}, {"mobile", mobile.toStdString()}, {"city", city.toStdString()}});
    }

    qint64 serverProduct(const QString &name, const QString &barcode, const QString &sku, const QString &category = {})
    {
        return masters.add(Kind::products, json{{"name", name.toStdString()},
                                                {"sku", sku.toStdString()},
                                                {"barcode", barcode.toStdString()},
                                                {"category", category.toStdString()}});
    }

    // The offsets of the list pages asked of a master, in order.
    QList<int> pageOffsets(const QString &master) const
    {
        QList<int> offsets;
        for (const FakeRequest &request : server->requestsTo(QStringLiteral("api/v1/") + master)) {
            if (request.method == "GET") {
                offsets.append(request.queryItems().queryItemValue(QStringLiteral("offset")).toInt());
            }
        }
        return offsets;
    }

    QList<FakeRequest> creates(const QString &master) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : server->requestsTo(QStringLiteral("api/v1/") + master)) {
            if (request.method == "POST") {
                found.append(request);
            }
        }
        return found;
    }

    FakeServerMasters masters;
};

} // namespace erp::test
