/*
 * Checks when a quotation may be edited and what an edit changes. A quotation can be locked by its
 * own status or by the state of the job card it was converted to. When an edit is allowed, it
 * replaces the quotation's items and also rebuilds the parts, labour, stock and serials of a
 * linked open card. The last test covers saveEdit, which stores a new customer and the quotation
 * as one unit. Outcomes are read back from the tables, so a refusal is judged by what it left
 * behind as well as by its message.
 */
#include "database/sales/quotation_edit_store.h"
#include "support/job_card_fixture.h"
#include "utils/erp_error.h"

namespace erp {
namespace {

using test::JobCardTest;
using test::map;

// Adds quotations to the job card fixture, with a conversion type and reference that can point at
// a card by its number.
class QuotationEditTest : public JobCardTest {
protected:
    qint64 addQuotation(const QString &status, const QString &conversionType = QString(),
                        const QString &reference = QString())
    {
        return test::insert(
            *db, QStringLiteral("quotations"),
            map({{"quotation_number", QStringLiteral("QUO-%1").arg(++sequence, 5, 10, QLatin1Char('0'))},
                 {"customer_name", QStringLiteral("Ravi Kumar")},
                 {"quotation_date", QStringLiteral("2026-05-01")},
                 {"grand_total", 1000.0},
                 {"status", status},
                 {"conversion_type", conversionType},
                 {"conversion_reference", reference}}));
    }
    int sequence = 0;
};

// No reason means that editing is allowed. A converted quotation stays editable only while its
// card can be found and is still open.
TEST_F(QuotationEditTest, BlockReasons)
{
    addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Work in Process"));
    addCard(QStringLiteral("JC-CCTV002"), QStringLiteral("Complete"));
    struct Case {
        qint64 quotation;
        const char *reason;
    };
    // Building this table also inserts the quotations. The cases cover an unconverted one, one
    // marked as invoiced in odd case and spacing, an open card, a finished card, a reference to a
    // card that does not exist, no reference at all, and an id without a quotation.
    const Case cases[] = {
        {addQuotation(QStringLiteral("Pending")), nullptr},
        {addQuotation(QStringLiteral(" INVOICE ")),
         "This quotation has already been converted to Invoice and cannot be edited."},
        {addQuotation(QStringLiteral("Service"), QStringLiteral("Service"), QStringLiteral("JC-CCTV001")), nullptr},
        {addQuotation(QStringLiteral("Service"), QStringLiteral("Service"), QStringLiteral("JC-CCTV002")),
         "Quotation editing is locked because Job Card JC-CCTV002 is Complete."},
        {addQuotation(QStringLiteral("Service"), QStringLiteral("Service"), QStringLiteral("JC-GONE")),
         "Linked Service Job Card JC-GONE could not be found. Editing is blocked."},
        {addQuotation(QStringLiteral("Service")),
         "This quotation is already converted to Service. The linked Job Card could not be verified, so editing is "
         "blocked."},
        {9999, "Quotation not found."},
    };
    QuotationEditStore store(*db);
    for (const Case &c : cases) {
        const std::optional<QString> reason = store.quotationEditBlockReason(c.quotation);
        // An empty result and a null reason are both turned into the same marker, so one
        // comparison serves the allowed and the blocked cases.
        EXPECT_EQ(reason.value_or(QStringLiteral("<none>")),
                  c.reason ? QString::fromUtf8(c.reason) : QStringLiteral("<none>"));
    }
}

// The card's old reservation is given back before the new lines reserve theirs, so a line that has
// not changed ends with the same stock as before.
TEST_F(QuotationEditTest, EditCarriesOverToTheOpenJobCard)
{
    const qint64 camera = addProduct(QStringLiteral("Camera"), 3);
    const qint64 cable = addProduct(QStringLiteral("Cable"), 10);
    const qint64 card = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Work in Process"));
    addPartRow(card, cable, 2, 2, QStringLiteral("Cable"));
    // The part row was written directly and took no stock, so the 2 units it holds are taken off
    // by hand: 10 - 2 = 8.
    test::rawUpdate(*db, QStringLiteral("UPDATE products SET stock = 8 WHERE id = ?"), {cable});
    // This serial is tied to the card as sold. Once the edit has released the old part, it must be
    // free again.
    const qint64 serial = addSerial(cable, QStringLiteral("CB-1"), QString(), QStringLiteral("SOLD"));
    test::rawUpdate(*db, QStringLiteral("UPDATE product_serials SET service_job_card_id = ? WHERE id = ?"),
                    {card, serial});
    const qint64 quotation =
        addQuotation(QStringLiteral("Service"), QStringLiteral("Service"), QStringLiteral("JC-CCTV001"));

    // The edit raises Camera beyond its stock, keeps Cable as it was, adds a labour line and
    // includes a line with quantity 0.
    const QList<QVariantMap> lines{
        map({{"product_name", QStringLiteral("Camera")},
             {"quantity", 5},
             {"rate", 100.0},
             {"total", 500.0},
             {"product_id", camera},
             {"item_type", QStringLiteral("Product")}}),
        map({{"product_name", QStringLiteral("Cable")},
             {"quantity", 2},
             {"rate", 50.0},
             {"total", 100.0},
             {"product_id", cable},
             {"item_type", QStringLiteral("Product")}}),
        map({{"product_name", QStringLiteral("Install")},
             {"quantity", 1},
             {"rate", 400.0},
             {"total", 400.0},
             {"item_type", QStringLiteral("Labour")},
             {"hsn_code", QStringLiteral("9987")}}),
        map({{"product_name", QStringLiteral("Spare")}, {"quantity", 0}, {"rate", 1.0}, {"total", 0.0}}),
    };
    QuotationEditStore store(*db);
    EXPECT_EQ(store.updateQuotationWithItems(
                  quotation, map({{"grand_total", 1000.0}, {"status", QStringLiteral("Pending")}}), lines),
              1);

    // The quotation keeps all four lines, including the one with quantity 0, while the card below
    // takes only two parts and one labour row.
    EXPECT_EQ(count("quotation_items"), 4);
    // The edit asked for Pending, but the status of a converted quotation is not overwritten.
    EXPECT_EQ(rowOf("quotations", quotation).value(QStringLiteral("status")).toString(), QStringLiteral("Service"));
    const Rows parts =
        db->rawQuery(QStringLiteral("SELECT product_id, quantity, reserved_quantity FROM service_job_card_parts "
                                    "WHERE job_card_id = ? ORDER BY id"),
                     {card});
    ASSERT_EQ(parts.size(), 2);
    // Camera wants 5 and gets the 3 in stock, leaving 0. Cable goes from 8 back to 10 and down to
    // 8 again; without the release it would end at 6.
    EXPECT_EQ(parts[0].value(QStringLiteral("reserved_quantity")).toLongLong(), 3);
    EXPECT_EQ(stockOf(camera), 0);
    EXPECT_EQ(stockOf(cable), 8);
    EXPECT_EQ(serialStatus(serial), QStringLiteral("AVAILABLE"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT hsn_code FROM service_job_card_labour WHERE job_card_id = ?"), {card})
                  .toString(),
              QStringLiteral("9987"));
    EXPECT_DOUBLE_EQ(rowOf("service_job_cards", card).value(QStringLiteral("estimate_amount")).toDouble(), 1000.0);

    // The stored word is Completed while the message says Complete, so both spellings must lock
    // the quotation.
    test::rawUpdate(*db, QStringLiteral("UPDATE service_job_cards SET job_status = 'Completed' WHERE id = ?"), {card});
    EXPECT_EQ(test::failureOf([&] { store.updateQuotationWithItems(quotation, {}, lines); }),
              QStringLiteral("Quotation editing is locked because Job Card JC-CCTV001 is Complete."));
    // A new quotation is inserted first and takes the next id, hence quotation + 1. It is not
    // converted, so the failure comes from the unknown column and not from a lock. Only the fact
    // of a failure is checked, not its wording.
    EXPECT_NE(test::failureOf([&] {
                  addQuotation(QStringLiteral("Pending"));
                  store.updateQuotationWithItems(quotation + 1, {}, {map({{"no_such_column", 1}})});
              }),
              QStringLiteral("<no failure>"));
}

} // namespace
} // namespace erp

namespace erp {
namespace {

// Supplies a quotation with a fixed number and customer name, and a single labour line. The number
// can be reused because the test deletes its quotations after each case.
class QuotationEditSaveTest : public test::JobCardTest {
protected:
    qint64 addQuotation(const QString &status)
    {
        return test::insert(*db, QStringLiteral("quotations"),
                            test::map({{"quotation_number", QStringLiteral("QUO-00007")},
                                       {"customer_name", QStringLiteral("Gone Customer")},
                                       {"quotation_date", QStringLiteral("2026-05-01")},
                                       {"grand_total", 1000.0},
                                       {"status", status}}));
    }
    static QList<QVariantMap> lines()
    {
        return {test::map({{"product_name", QStringLiteral("Installation")},
                           {"quantity", 1},
                           {"rate", 500.0},
                           {"total", 500.0},
                           {"item_type", QStringLiteral("Labour")}})};
    }
};

// There are three outcomes: both are written, the edit throws, or the call returns normally and
// reports the mobile as taken. In the last two, the customers and the quotation must be unchanged.
TEST_F(QuotationEditSaveTest, ANewCustomerAndTheQuotationAreWrittenTogetherOrNotAtAll)
{
    struct Case {
        const char *status;
        const char *mobile;
        bool written;
        bool taken;
    };
    const Case cases[] = {
        {"Draft", "9000000001", true, false},
        // The rewrite is refused: the customer stored before it goes too.
        {"Sales", "9000000002", false, false},
        // Another customer holds the mobile: nothing is written.
        {"Draft", "9876543210", false, true},
    };
    for (const Case &c : cases) {
        const qint64 id = addQuotation(QString::fromLatin1(c.status));
        const auto customers = [this] {
            return db->scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong();
        };
        // The customer from the first case stays in the table, so each case compares the count
        // before and after instead of expecting a fixed total.
        const qint64 customersBefore = customers();
        Customer fresh(QStringLiteral("Meena"), QString::fromLatin1(c.mobile), QStringLiteral("Salem"), QString(),
                       QString());
        QuotationEditStore store(*db);
        std::optional<QuotationEditStore::EditResult> result;
        QString refusal;
        // The error is caught here because a returned result and a refusal both have to be
        // examined afterwards. When saveEdit throws, result stays empty and refusal holds the
        // message.
        try {
            result = store.saveEdit(id, fresh, {{QStringLiteral("grand_total"), 500.0}}, lines());
        } catch (const ErpError &error) {
            refusal = error.message();
        }
        const qint64 customersAfter = customers();
        EXPECT_EQ(customersAfter - customersBefore, c.written ? 1 : 0) << c.mobile;
        const Row row = db->rawQuery(QStringLiteral("SELECT * FROM quotations WHERE id = ?"), {id}).value(0);
        // Name and total are checked together: a written edit shows Meena and 500, and an
        // unwritten one still shows Gone Customer and 1000.
        EXPECT_EQ(row.value(QStringLiteral("customer_name")).toString(),
                  c.written ? QStringLiteral("Meena") : QStringLiteral("Gone Customer"));
        EXPECT_EQ(row.value(QStringLiteral("grand_total")).toDouble(), c.written ? 500.0 : 1000.0);
        // A taken mobile is a result and not an error, so result must hold a value both here and
        // for a written edit. It is tested before it is read.
        if (c.written || c.taken) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->mobileTaken, c.taken);
        } else {
            EXPECT_EQ(refusal, QStringLiteral("This quotation has already been converted to Invoice and cannot be "
                                              "edited."));
        }
        // The condition 1 is true for each row, so both tables are emptied for the next case.
        // Items go before the quotations they belong to.
        db->transaction([](Transaction &txn) {
            txn.remove(QStringLiteral("quotation_items"), QStringLiteral("1"), {});
            txn.remove(QStringLiteral("quotations"), QStringLiteral("1"), {});
        });
    }
}

} // namespace
} // namespace erp
