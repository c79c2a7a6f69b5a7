/*
 * Checks the paged serial search against one small stock of four serials, one of them left without
 * its product. The fixture turns each page into "serial/product" strings, so a single comparison
 * covers which rows match, their order and the product name. The test fills the tables once and
 * runs its searches on that same data, so a changed row can affect several cases.
 */
#include "database/service/service_serial_search_store.h"
#include "support/job_card_fixture.h"
#include "utils/row_value.h"

namespace erp::test {
namespace {

class ServiceSerialSearchStoreTest : public JobCardTest {
protected:
    QStringList serialsFor(const QString &search, int offset = 0, int limit = 50)
    {
        QStringList found;
        for (const Row &row : ServiceSerialSearchStore(*db).page(search, offset, limit))
            found.append(RowValue::text(row, QStringLiteral("serial_number")) + QLatin1Char('/') +
                         RowValue::text(row, QStringLiteral("product_name")));
        return found;
    }
};

TEST_F(ServiceSerialSearchStoreTest, SearchesEveryStatusNewestFirstInAnyCase)
{
    // Holds only while no serial exists, so it must stay ahead of the first addSerial call.
    EXPECT_FALSE(ServiceSerialSearchStore(*db).hasAny());
    const qint64 dvr = addProduct(QStringLiteral("Hikvision DVR"), 2);
    const qint64 phone = addProduct(QStringLiteral("Redmi Note"), 1);
    addSerial(dvr, QStringLiteral("DVR-001"));
    const qint64 sold = addSerial(dvr, QStringLiteral("DVR-002"), QStringLiteral("890100"), QStringLiteral("SOLD"));
    update(*db, QStringLiteral("product_serials"), map({{"customer_name", QStringLiteral("Ravi Kumar")}}),
           QStringLiteral("id = ?"), {sold});
    addSerial(phone, QStringLiteral("IMEI-77"), QStringLiteral("SOLDER-1"));
    const qint64 gone = addProduct(QStringLiteral("Removed item"), 1);
    addSerial(gone, QStringLiteral("GONE-1"));
    // With enforcement on, the delete could be refused or take the serial with it; off, GONE-1
    // stays behind without a product row.
    execute(*db, QStringLiteral("PRAGMA foreign_keys = OFF"));
    remove(*db, QStringLiteral("products"), QStringLiteral("id = ?"), {gone});
    execute(*db, QStringLiteral("PRAGMA foreign_keys = ON"));
    EXPECT_TRUE(ServiceSerialSearchStore(*db).hasAny());

    struct Case {
        QString search;
        QList<const char *> expected;
    };
    // " SoLd " finds DVR-002 by its SOLD value and IMEI-77 by SOLDER-1, so outer spaces and case
    // don't count. "%" matches literally, not as a wildcard, and GONE-1 never appears, even for
    // the empty search.
    const QList<Case> cases{
        {QString(), {"IMEI-77/Redmi Note", "DVR-002/Hikvision DVR", "DVR-001/Hikvision DVR"}},
        {QStringLiteral(" SoLd "), {"IMEI-77/Redmi Note", "DVR-002/Hikvision DVR"}},
        {QStringLiteral("ravi"), {"DVR-002/Hikvision DVR"}},
        {QStringLiteral("8901"), {"DVR-002/Hikvision DVR"}},
        {QStringLiteral("hikvision"), {"DVR-002/Hikvision DVR", "DVR-001/Hikvision DVR"}},
        {QStringLiteral("%"), {}},
        {QStringLiteral("gone"), {}},
    };
    for (const Case &c : cases) {
        QStringList expected;
        for (const char *entry : c.expected)
            expected.append(QString::fromUtf8(entry));
        EXPECT_EQ(serialsFor(c.search), expected) << c.search.toStdString();
    }
    // Offset 1 skips IMEI-77, the newest of the three listed rows, and limit 1 stops before
    // DVR-001.
    EXPECT_EQ(serialsFor(QString(), 1, 1), QStringList{QStringLiteral("DVR-002/Hikvision DVR")});
}

} // namespace
} // namespace erp::test
