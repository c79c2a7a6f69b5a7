/*
 * Follows stock, serial units and reservations as parts are added to, changed on and removed from
 * a job card, and checks that locked cards refuse such changes to parts and labour. Every test
 * starts with one card in work, created in SetUp, and builds its input maps for that card with
 * part() and entry(). After each store call the tests compare the product's stock, the part row,
 * the serial status or the SERVICE entries of the stock history. Many steps build on the stock
 * left by the step before, so their order matters.
 */
#include "database/service/service_job_card_labour_store.h"
#include "database/service/service_job_card_part_store.h"
#include "support/job_card_fixture.h"

namespace erp {
namespace {

using test::JobCardTest;
using test::map;

class JobCardPartsTest : public JobCardTest {
protected:
    // The base fixture has to be ready first, because addCard already writes to the database.
    void SetUp() override
    {
        JobCardTest::SetUp();
        card = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Work in Process"));
    }
    // Describes a line for the fixture's card at a fixed rate, so quantity 2 gives an amount of
    // 300. Name and unit are left out, which leaves them to the store.
    QVariantMap part(qint64 productId, qint64 quantity, const QVariantList &serials = {}) const
    {
        return map({{"job_card_id", card},
                    {"job_card_number", QStringLiteral("JC-CCTV001")},
                    {"product_id", productId},
                    {"quantity", quantity},
                    {"rate", 150.0},
                    {"amount", 150.0 * static_cast<double>(quantity)},
                    {"serial_entries", serials}});
    }
    // The id travels as text, and a unit known only by its barcode is passed with an empty serial.
    static QVariantMap entry(qint64 id, const QString &serial, const QString &barcode = QString())
    {
        return map({{"id", QString::number(id)}, {"serial_number", serial}, {"barcode", barcode}});
    }
    // Ordered by id, so the last row belongs to the most recent stock movement.
    Rows serviceHistory() const
    {
        return db->rawQuery(QStringLiteral("SELECT quantity_change, reference_id, notes FROM stock_history "
                                           "WHERE entry_type = 'SERVICE' ORDER BY id"));
    }

    // Member initialisers run before SetUp, so this store is bound to the helper's database while
    // the fixture is being constructed, whereas card is still 0 until SetUp assigns it.
    ServiceJobCardPartStore parts{DatabaseHelper::instance().database()};
    qint64 card = 0;
};

TEST_F(JobCardPartsTest, AddingTakesStockAtOnce)
{
    const qint64 cable = addProduct(QStringLiteral("Cable"), 2);
    // Asks for the whole stock of 2, the largest quantity that can succeed, and leaves exactly 0.
    const qint64 partId = parts.saveServiceJobCardPartWithStock(part(cable, 2));
    EXPECT_EQ(stockOf(cable), 0);
    const Row line = rowOf("service_job_card_parts", partId);
    EXPECT_EQ(line.value(QStringLiteral("reserved_quantity")).toLongLong(), 2);
    EXPECT_EQ(line.value(QStringLiteral("product_name")).toString(), QStringLiteral("Cable"));
    EXPECT_EQ(line.value(QStringLiteral("unit")).toString(), QStringLiteral("NOS"));
    const Rows history = serviceHistory();
    ASSERT_EQ(history.size(), 1);
    // Taking stock is logged as a negative change, and the reference is the job card's id, not
    // that of the part line.
    EXPECT_EQ(history[0].value(QStringLiteral("quantity_change")).toLongLong(), -2);
    EXPECT_EQ(history[0].value(QStringLiteral("reference_id")).toLongLong(), card);
}

TEST_F(JobCardPartsTest, SerialChoiceRules)
{
    const qint64 camera = addProduct(QStringLiteral("Camera"), 3);
    const qint64 a = addSerial(camera, QStringLiteral("CAM-A"));
    addSerial(camera, QStringLiteral("CAM-B"));
    const qint64 c = addSerial(camera, QString(), QStringLiteral("8901234"));
    // The product has registered serials, so a line that names none is refused even though 3 are
    // in stock.
    EXPECT_EQ(test::failureOf([&] { parts.saveServiceJobCardPartWithStock(part(camera, 1)); }),
              QStringLiteral("Stock or serial availability changed. Review the serial selection."));
    // The number of entries matches the quantity of 2, but both name the same unit, so counting
    // the entries would not be enough.
    EXPECT_EQ(test::failureOf([&] {
                  parts.saveServiceJobCardPartWithStock(
                      part(camera, 2, {entry(a, QStringLiteral("CAM-A")), entry(a, QStringLiteral("CAM-A"))}));
              }),
              QStringLiteral("The same serial number cannot be selected twice."));
    // One unit has a serial and the other only a barcode. The line stores both in one text, joined
    // by a comma, with the barcode marked as such.
    const qint64 partId = parts.saveServiceJobCardPartWithStock(
        part(camera, 2, {entry(a, QStringLiteral("CAM-A")), entry(c, QString(), QStringLiteral("8901234"))}));
    EXPECT_EQ(rowOf("service_job_card_parts", partId).value(QStringLiteral("serial_number")).toString(),
              QStringLiteral("CAM-A, BARCODE: 8901234"));
    EXPECT_EQ(serialStatus(a), QStringLiteral("SOLD"));
    EXPECT_EQ(serialStatus(c), QStringLiteral("SOLD"));
    EXPECT_EQ(test::failureOf([&] {
                  parts.updateServiceJobCardPartWithStock(partId, map({{"quantity", 1}}));
              }),
              QStringLiteral("Serial/barcode tracked Service parts cannot change quantity. Delete the part to release "
                             "its serials, then add the correct quantity."));
    // Sending the unchanged quantity along with a new rate is allowed; the ban covers only a real
    // change of quantity.
    EXPECT_EQ(parts.updateServiceJobCardPartWithStock(partId, map({{"quantity", 2}, {"rate", 175.0}})), partId);

    // Deleting returns the number of rows removed, frees both units and gives back the 2 taken, so
    // the stock is 3 again.
    EXPECT_EQ(parts.deleteServiceJobCardPartWithStock(partId), 1);
    EXPECT_EQ(serialStatus(a), QStringLiteral("AVAILABLE"));
    EXPECT_EQ(serialStatus(c), QStringLiteral("AVAILABLE"));
    EXPECT_EQ(stockOf(camera), 3);
}

TEST_F(JobCardPartsTest, DeletingFreesOnlyThisCardsUnitOfASharedLabel)
{
    const qint64 camera = addProduct(QStringLiteral("Camera"), 2);
    const qint64 first = addSerial(camera, QStringLiteral("CAM-A"));
    const qint64 partId =
        parts.saveServiceJobCardPartWithStock(part(camera, 1, {entry(first, QStringLiteral("CAM-A"))}));
    // Another card's unit that carries the same label.
    const qint64 other = addCard(QStringLiteral("JC-CCTV002"), QStringLiteral("Work in Process"));
    // The label differs from the first unit's only by a trailing space. Releasing units by trimmed
    // label alone would free this one as well, although it is sold through another card.
    const qint64 twin = addSerial(camera, QStringLiteral("CAM-A "), QString(), QStringLiteral("SOLD"));
    test::rawUpdate(*db, QStringLiteral("UPDATE product_serials SET service_job_card_id = ? WHERE id = ?"),
                    {other, twin});
    parts.deleteServiceJobCardPartWithStock(partId);
    EXPECT_EQ(serialStatus(first), QStringLiteral("AVAILABLE"));
    EXPECT_EQ(serialStatus(twin), QStringLiteral("SOLD"));
}

TEST_F(JobCardPartsTest, QuantityChangesMoveOnlyTheDifference)
{
    const qint64 cable = addProduct(QStringLiteral("Cable"), 4);
    const qint64 partId = parts.saveServiceJobCardPartWithStock(part(cable, 2));
    // With 2 of 4 already reserved, a quantity of 5 needs 3 more while only 2 are left; the
    // message reports that difference, not the full quantity.
    EXPECT_EQ(test::failureOf([&] {
                  parts.updateServiceJobCardPartWithStock(partId, map({{"quantity", 5}}));
              }),
              QStringLiteral("Insufficient stock for Cable. Available: 2, Missing reservation: 3."));
    // Going from 2 to 4 takes the last 2 units, and going down to 1 returns 3, which is logged as
    // a single change of +3.
    parts.updateServiceJobCardPartWithStock(partId, map({{"quantity", 4}}));
    EXPECT_EQ(stockOf(cable), 0);
    parts.updateServiceJobCardPartWithStock(partId, map({{"quantity", 1}}));
    EXPECT_EQ(stockOf(cable), 3);
    EXPECT_EQ(serviceHistory().last().value(QStringLiteral("quantity_change")).toLongLong(), 3);
    // An under-reserved line saved unchanged takes its missing reservation.
    const qint64 shortLine = addPartRow(card, cable, 3, 1, QStringLiteral("Cable"));
    parts.updateServiceJobCardPartWithStock(shortLine, map({{"quantity", 3}}));
    EXPECT_EQ(stockOf(cable), 1);
    EXPECT_EQ(rowOf("service_job_card_parts", shortLine).value(QStringLiteral("reserved_quantity")).toLongLong(), 3);
}

TEST_F(JobCardPartsTest, LockedCardsRefuseEveryWrite)
{
    const qint64 cable = addProduct(QStringLiteral("Cable"), 5);
    // The part and the labour entry are made while the card is still open, so the refusals below
    // concern rows that do exist.
    const qint64 partId = parts.saveServiceJobCardPartWithStock(part(cable, 1));
    ServiceJobCardLabourStore labour(*db);
    const qint64 labourId = labour.insertServiceJobCardLabour(map({{"job_card_id", card},
                                                                   {"description", QStringLiteral("Fitting")},
                                                                   {"quantity", 1},
                                                                   {"amount", 300.0},
                                                                   {"total", 300.0}}));
    struct Case {
        const char *jobStatus;
        const char *invoiceStatus;
        const char *sentence;
    };
    const Case cases[] = {
        {"Completed", "Invoiced",
         "Parts and Labour are locked while the Service Invoice is active. Cancel the invoice to reopen this Job "
         "Card."},
        {"Cancelled", "Not Invoiced", "Cancelled Job Cards cannot be edited."},
    };
    for (const Case &c : cases) {
        // Sets both states directly in the table, so the lock is tested apart from the steps that
        // normally lead to it.
        test::rawUpdate(*db,
                        QStringLiteral("UPDATE service_job_cards SET job_status = ?, invoice_status = ? WHERE id = ?"),
                        {QString::fromUtf8(c.jobStatus), QString::fromUtf8(c.invoiceStatus), card});
        const QString sentence = QString::fromUtf8(c.sentence);
        EXPECT_EQ(test::failureOf([&] { parts.saveServiceJobCardPartWithStock(part(cable, 1)); }), sentence);
        EXPECT_EQ(test::failureOf([&] {
                      parts.updateServiceJobCardPartWithStock(partId, map({{"quantity", 2}}));
                  }),
                  sentence);
        EXPECT_EQ(test::failureOf([&] { parts.deleteServiceJobCardPartWithStock(partId); }), sentence);
        EXPECT_EQ(test::failureOf([&] { labour.deleteServiceJobCardLabour(labourId); }), sentence);
    }
    // Only the first part ever took stock, 5 - 1 = 4; the refused calls moved nothing.
    EXPECT_EQ(stockOf(cable), 4);
    // A labour id that does not exist yields 0 deleted rows instead of an error.
    EXPECT_EQ(labour.deleteServiceJobCardLabour(labourId + 50), 0);
    // The card is still cancelled from the last case, yet the unknown field is what gets reported,
    // so the field names are checked before the lock.
    EXPECT_EQ(test::failureOf([&] {
                  labour.insertServiceJobCardLabour(map({{"job_card_id", card}, {"bogus", 1}}));
              }),
              QStringLiteral("Labour has no field named \"bogus\"."));
}

} // namespace
} // namespace erp
