/*
 * Exercises the lead, product, licence and sale stores of a developer desk against a test
 * database, checking both what they return and what they leave in the tables. The fixture replaces
 * the stored branches, then builds the stores over one shared database, giving the sale store an
 * announcer that records customer ids. Tests save through a store, or insert raw rows to set up
 * states of their own, and read the tables back with small query helpers. A sale save is where the
 * parts meet: it can write the sale, mark a lead as won, add a customer receipt and announce the
 * customer, and when it fails none of that may remain.
 */
#include "database/company/company_store.h"
#include "database/developer/developer_lead_store.h"
#include "database/developer/developer_license_store.h"
#include "database/developer/developer_product_store.h"
#include "database/developer/developer_sale_store.h"
#include "database/esavai/internal_bill_edit_store.h"
#include "database/esavai/internal_receipts.h"
#include "support/customer_money_fixture.h"
#include "utils/erp_error.h"

#include <memory>
#include <optional>

namespace erp::test {
namespace {

// GoogleTest builds a new object of this class for each test, so the stores and the announcer's
// list start fresh and nothing held in these members carries over from one test to the next.
class DeveloperDeskStoreTest : public CustomerMoneyTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to come first, because every store below is constructed from the
        // database behind db.
        CustomerMoneyTest::SetUp();
        CompanyStore(*db).getCompanyBranches(true);
        // Whatever branches are stored are replaced by three known ones. The head office is
        // inactive and two ordinary branches are active; the receipt test relies on this and
        // expects "Airport", so the closed head office is passed over, and so is Town although it
        // is inserted earlier.
        execute(*db, QStringLiteral("DELETE FROM company_branches"));
        execute(*db, QStringLiteral("INSERT INTO company_branches (branch_name, is_head_office, is_active) "
                                    "VALUES ('Closed HQ', 1, 0), ('Town', 0, 1), ('Airport', 0, 1)"));
        leads = std::make_unique<DeveloperLeadStore>(*db);
        products = std::make_unique<DeveloperProductStore>(*db);
        licenses = std::make_unique<DeveloperLicenseStore>(*db);
        sales = std::make_unique<DeveloperSaleStore>(*db, &announcer);
    }

    // Builds a sale without saving it, so a test can still change a field first. The customer's
    // name and mobile are filled in even when no customer id is given, which means the id alone
    // decides whether a sale counts as linked to a customer.
    DeveloperSaleStore::NewSale sale(double amount, double received, std::optional<qint64> customerId = std::nullopt,
                                     std::optional<qint64> leadId = std::nullopt)
    {
        DeveloperSaleStore::NewSale value;
        value.amount = amount;
        value.receivedAmount = received;
        value.customerId = customerId;
        value.customerName = QStringLiteral("Ravi Kumar");
        value.customerMobile = QStringLiteral("9876543210");
        value.productName = QStringLiteral("Billing App");
        value.paymentMode = QStringLiteral("UPI");
        value.saleDate = QStringLiteral("2026-05-04T10:00:00.000");
        value.leadId = leadId;
        return value;
    }
    qint64 lead(const QString &number, const QString &name = QStringLiteral("Asha"))
    {
        return leads->saveDeveloperLead({{QStringLiteral("lead_number"), number}, {QStringLiteral("name"), name}});
    }
    // The table name is put into the text because SQL cannot bind an identifier, while the id is
    // bound. value(0) gives an empty Row when nothing matches, so a missing row shows up as failed
    // comparisons and not as a crash.
    Row row(const QString &table, qint64 id) const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id}).value(0);
    }
    // Receipts of developer sales share customer_payments with other bills, so they are found by
    // the derived reference and not by the plain sale id.
    Rows receiptsOf(qint64 saleId) const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE bill_id = ?"),
                            {InternalReceipts::developerReference(saleId)});
    }
    qint64 count(const QString &sql) const { return db->scalar(sql).toLongLong(); }

    // Declared before the stores so that it is destroyed after them; the sale store is given its
    // address.
    RecordingAnnouncer announcer;
    // Built once the fixture has opened the database.
    std::unique_ptr<DeveloperLeadStore> leads;
    std::unique_ptr<DeveloperProductStore> products;
    std::unique_ptr<DeveloperLicenseStore> licenses;
    std::unique_ptr<DeveloperSaleStore> sales;
};

// The next number is the largest row id plus one, padded to five digits. The text of the stored
// numbers plays no part.
TEST_F(DeveloperDeskStoreTest, NumbersFollowTheLargestIdAndReuseADeletedLastOne)
{
    EXPECT_EQ(leads->nextDeveloperLeadNumber(), QStringLiteral("DEV-LEAD-00001"));
    EXPECT_EQ(sales->nextDeveloperSaleNumber(), QStringLiteral("DEV-SALE-00001"));

    // A cancelled row with id 41 and an unrelated number still counts: 41 + 1 gives
    // DEV-SALE-00042.
    insert(*db, QStringLiteral("developer_sales"),
           map({{"id", 41},
                {"sale_number", QStringLiteral("OLD-41")},
                {"product_name", QStringLiteral("X")},
                {"sale_date", QStringLiteral("2026-01-01")},
                {"sale_status", QStringLiteral("CANCELLED")}}));
    EXPECT_EQ(sales->nextDeveloperSaleNumber(), QStringLiteral("DEV-SALE-00042"));
    const qint64 id = sales->saveDeveloperSale(sale(100, 0));
    EXPECT_EQ(row(QStringLiteral("developer_sales"), id).value(QStringLiteral("sale_number")).toString(),
              QStringLiteral("DEV-SALE-00042"));
    // The first flag deletes the row instead of cancelling it and the second picks developer sales
    // over counter bills. With row 42 gone the largest id is 41 again, so the next save takes the
    // same number.
    InternalBillEditStore(*db).removeInternalBill(true, true, id);
    const qint64 again = sales->saveDeveloperSale(sale(100, 0));
    EXPECT_EQ(row(QStringLiteral("developer_sales"), again).value(QStringLiteral("sale_number")).toString(),
              QStringLiteral("DEV-SALE-00042"));

    // An id of six digits shows that the padding is a minimum width: 123456 + 1 is written in full
    // and not cut to five digits.
    insert(*db, QStringLiteral("developer_leads"),
           map({{"id", 123456}, {"lead_number", QStringLiteral("L")}, {"name", QStringLiteral("N")}}));
    EXPECT_EQ(leads->nextDeveloperLeadNumber(), QStringLiteral("DEV-LEAD-123457"));
}

// One row of the money table: the amounts put in and what must come out. A case is either refused,
// with failure set and status empty, or saved, with failure empty and the status, balance and
// receipt count checked.
struct MoneyCase {
    const char *name;
    double amount;
    double received;
    bool withCustomer;
    const char *status; // empty: refused
    double balance;
    const char *failure;
    int receipts;
};

class DeveloperSaleMoneyTest : public DeveloperDeskStoreTest, public ::testing::WithParamInterface<MoneyCase> {};

// Runs once for each MoneyCase. A refused case must leave no sale, no receipt and no announcement;
// a saved one is compared column by column with the stored sale and its receipt.
TEST_P(DeveloperSaleMoneyTest, StatusBalanceAndReceiptFollowTheAmounts)
{
    const MoneyCase &c = GetParam();
    const std::optional<qint64> customerId = c.withCustomer ? std::optional<qint64>(customer) : std::nullopt;
    if (*c.failure) {
        try {
            sales->saveDeveloperSale(sale(c.amount, c.received, customerId));
            // FAIL returns from the test body and does not throw a StateError, so the handler
            // below cannot swallow it. An exception of another type is not caught here and fails
            // the test as well.
            FAIL() << "saved";
        } catch (const StateError &error) {
            EXPECT_EQ(error.toString(), QString::fromUtf8(c.failure));
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM developer_sales")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments")), 0);
        EXPECT_TRUE(announcer.ids.isEmpty());
        return;
    }
    const qint64 id = sales->saveDeveloperSale(sale(c.amount, c.received, customerId));
    const Row saved = row(QStringLiteral("developer_sales"), id);
    EXPECT_EQ(saved.value(QStringLiteral("payment_status")).toString(), QString::fromUtf8(c.status));
    EXPECT_DOUBLE_EQ(saved.value(QStringLiteral("balance_amount")).toDouble(), c.balance);
    // The received amount is stored as entered, even when it exceeds the sale within the
    // tolerance. For 1000.01 against 1000 the balance is 0 and not -0.01, while 1000.01 stays in
    // both the sale and the receipt.
    EXPECT_DOUBLE_EQ(saved.value(QStringLiteral("received_amount")).toDouble(), c.received);
    EXPECT_EQ(saved.value(QStringLiteral("sale_status")).toString(), QStringLiteral("ACTIVE"));
    const Rows receipts = receiptsOf(id);
    // An assertion and not an expectation, so that the test stops here before first() could be
    // called on an empty list.
    ASSERT_EQ(receipts.size(), c.receipts);
    if (c.receipts == 1) {
        const Row &receipt = receipts.first();
        EXPECT_DOUBLE_EQ(receipt.value(QStringLiteral("amount")).toDouble(), c.received);
        // Sale 1 gives -2000000001. receiptsOf has already selected by developerReference, so this
        // literal pins the formula behind that helper; changing it would cut stored receipts off
        // from their sales.
        EXPECT_EQ(receipt.value(QStringLiteral("bill_id")).toLongLong(), -(2000000000LL + id));
        EXPECT_EQ(receipt.value(QStringLiteral("notes")).toString(), QStringLiteral("Initial Developer payment"));
        EXPECT_EQ(receipt.value(QStringLiteral("branch")).toString(), QStringLiteral("Airport"));
        EXPECT_EQ(receipt.value(QStringLiteral("reference_number")).toString(),
                  saved.value(QStringLiteral("sale_number")).toString());
        EXPECT_EQ(receipt.value(QStringLiteral("payment_date")).toString(), QStringLiteral("2026-05-04T10:00:00.000"));
    }
    // The customer is announced once for a saved sale even when nothing was received, since the
    // new debt changes the balance too. A sale without a customer id announces no one.
    EXPECT_EQ(announcer.ids, c.withCustomer ? QList<qint64>{customer} : QList<qint64>{});
}

// The cases bracket the tolerance: 0.01 over the amount is accepted as paid and 0.02 over is
// refused. Part payment without a customer still gives PARTIAL with 600 due, but no receipt. The
// names become test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeveloperSaleMoneyTest,
    ::testing::Values(MoneyCase{"PaidWithinAPaisa", 1000, 1000.01, true, "PAID", 0, "", 1},
                      MoneyCase{"OverByTwoPaise", 1000, 1000.02, true, "", 0, "Bad state: Check received amount.", 0},
                      MoneyCase{"NegativeReceived", 1000, -1, true, "", 0, "Bad state: Check received amount.", 0},
                      MoneyCase{"ZeroAmount", 0, 0, true, "", 0, "Bad state: Sale amount must be greater than zero.",
                                0},
                      MoneyCase{"NothingReceived", 1000, 0, true, "DUE", 1000, "", 0},
                      MoneyCase{"PartWithCustomer", 1000, 400, true, "PARTIAL", 600, "", 1},
                      MoneyCase{"PartWithoutCustomer", 1000, 400, false, "PARTIAL", 600, "", 0},
                      MoneyCase{"HalfPaisaOver", 1000, 1000.005, true, "PAID", 0, "", 1}),
    [](const auto &named) { return std::string(named.param.name); });

// Covers the link between a sale and its lead: a successful save marks the one lead it names, and
// a failing save rolls back everything it had begun.
TEST_F(DeveloperDeskStoreTest, ConversionMarksOnlyTheGivenLeadAndFailuresLeaveNothing)
{
    const qint64 first = lead(QStringLiteral("DEV-LEAD-00001"));
    const qint64 second = lead(QStringLiteral("DEV-LEAD-00002"));
    const Rows before = db->rawQuery(QStringLiteral("SELECT * FROM developer_leads ORDER BY id"));

    // Lead id 0 is treated as no lead: the sale is saved and both leads stay exactly as they were.
    // This sale also takes number 00001, which is why the next one expects DEV-SALE-00002.
    sales->saveDeveloperSale(sale(500, 0, std::nullopt, 0));
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT * FROM developer_leads ORDER BY id")), before);

    const qint64 id = sales->saveDeveloperSale(sale(800, 100, customer, second));
    const Row won = row(QStringLiteral("developer_leads"), second);
    EXPECT_EQ(won.value(QStringLiteral("status")).toString(), QStringLiteral("Won"));
    EXPECT_EQ(won.value(QStringLiteral("converted_sale_id")).toLongLong(), id);
    EXPECT_EQ(won.value(QStringLiteral("converted_reference")).toString(), QStringLiteral("DEV-SALE-00002"));
    EXPECT_EQ(row(QStringLiteral("developer_sales"), id).value(QStringLiteral("lead_id")).toLongLong(), second);
    EXPECT_EQ(row(QStringLiteral("developer_leads"), first), before.first());

    // A sale number already taken (written by another device) fails the
    // insert: nothing of the sale, the lead or the receipt is left.
    insert(*db, QStringLiteral("developer_sales"),
           map({{"id", 90},
                {"sale_number", QStringLiteral("DEV-SALE-00091")},
                {"product_name", QStringLiteral("X")},
                {"sale_date", QStringLiteral("2026-01-01")}}));
    const qint64 receiptsBefore = count(QStringLiteral("SELECT COUNT(*) FROM customer_payments"));
    // The earlier sale announced the customer, so the list is emptied to make the final check
    // speak for the failing save alone.
    announcer.ids.clear();
    // The largest id is now 90, so the save works out 90 + 1 and asks for DEV-SALE-00091, the
    // number row 90 already holds. Three sales remain afterwards: the two saved above and the
    // inserted one.
    EXPECT_ANY_THROW(sales->saveDeveloperSale(sale(800, 100, customer, first)));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM developer_sales")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments")), receiptsBefore);
    EXPECT_EQ(row(QStringLiteral("developer_leads"), first), before.first());
    EXPECT_TRUE(announcer.ids.isEmpty());
}

// The order is by sale date, newest first, and then by id, highest first, where dates are equal.
TEST_F(DeveloperDeskStoreTest, SalesListLeavesCancelledOutNewestFirst)
{
    const qint64 older = sales->saveDeveloperSale(sale(100, 0));
    auto later = sale(200, 0);
    later.saleDate = QStringLiteral("2026-06-01T09:00:00.000");
    const qint64 newer = sales->saveDeveloperSale(later);
    // Has the same timestamp as the first sale, so just the id can place it ahead of that one.
    const qint64 sameDay = sales->saveDeveloperSale(sale(300, 0));
    const qint64 cancelled = sales->saveDeveloperSale(sale(400, 0));
    // Written in lower case straight into the table, to show that the status is compared without
    // regard to case.
    execute(*db, QStringLiteral("UPDATE developer_sales SET sale_status = 'cancelled' WHERE id = ?"), {cancelled});
    QList<qint64> ids;
    for (const Row &r : sales->developerSales())
        ids.append(r.value(QStringLiteral("id")).toLongLong());
    EXPECT_EQ(ids, (QList<qint64>{newer, sameDay, older}));
}

// The paged, searched read gives exactly the rows of the whole list narrowed
// by the typed text, in the same order, whatever the page size.
TEST_F(DeveloperDeskStoreTest, SalePagesMatchTheWholeListNarrowedBySearch)
{
    // The rows mix plain dates with timestamps, repeat some dates so that ties need a stable
    // order, and vary the case and spacing of the cancelled status. They are inserted directly so
    // that these spellings reach the table unchanged.
    const struct {
        const char *number;
        const char *customer;
        const char *mobile;
        const char *product;
        const char *date;
        const char *status;
    } stored[] = {
        {"DEV-00001", "Asha", "9000011111", "POS", "2021-12-17", "ACTIVE"},
        {"DEV-00002", "ÉMILE Traders", "9000022222", "Website", "2024-03-01T10:00:00.000", "ACTIVE"},
        {"DEV-SALE-00001", "Bala 50%_off", "", "Billing App", "2024-03-01T10:00:00.000", "PAID"},
        {"DEV-SALE-00002", "Chitra", "9000033333", "தமிழ் App", "2024-03-01", "cancelled"},
        {"DEV-SALE-00003", "", "9000044444", "pos lite", "2026-12-17T10:30:00.000", " Cancelled "},
        {"DEV-SALE-00004", "Devi", "9000055555", "Website", "2026-12-17T10:30:00.000", "CANCELLED"},
        {"DEV-SALE-00005", "Asha K", "900001111", "Website", "2026-12-17T10:30:00.000", "DUE"},
        {"dev-old-7", "Ravi", "9800000000", "POS", "2019-01-01", "ACTIVE"},
    };
    for (const auto &r : stored) {
        insert(*db, QStringLiteral("developer_sales"),
               map({{"sale_number", QString::fromUtf8(r.number)},
                    {"customer_name", QString::fromUtf8(r.customer)},
                    {"customer_mobile", QString::fromUtf8(r.mobile)},
                    {"product_name", QString::fromUtf8(r.product)},
                    {"sale_date", QString::fromUtf8(r.date)},
                    {"sale_status", QString::fromUtf8(r.status)}}));
    }
    const Rows whole = sales->developerSales();
    // What the history showed while it read the whole list: any of the four
    // texts, lower-cased, containing the trimmed, lower-cased search.
    const auto narrowed = [&](const QString &search) {
        // Trimming comes before matching, so "   " becomes the empty text, which every value
        // contains, and lists the same rows as no search.
        const QString needle = search.trimmed().toLower();
        Rows shown;
        for (const Row &r : whole) {
            for (const char *key : {"sale_number", "customer_name", "customer_mobile", "product_name"}) {
                if (r.value(QString::fromLatin1(key)).toString().toLower().contains(needle)) {
                    shown.append(r);
                    // Stops at the first matching text so that a row matching in two columns is
                    // listed once.
                    break;
                }
            }
        }
        return shown;
    };
    // "%" and "_" have to match as plain characters, here just the one customer name that holds
    // them. "ACTIVE", "cancelled" and "2024-03-01" must find nothing, because status and date are
    // not among the searched texts.
    const char *searches[] = {"",      "   ",     "dev-", "DEV-SALE",   "asha",   "  POS ",   "émile",
                              "ÉMILE", "é",       "தமிழ்", "50%",        "%",      "_",        "0000111",
                              "1111",  "website", "no",   "2024-03-01", "ACTIVE", "cancelled"};
    for (const char *text : searches) {
        const QString search = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        const Rows expected = narrowed(search);
        const DeveloperSaleStore::SalePage first = sales->developerSalePage(search, 2, 0);
        // total counts every match, while rows holds at most the two asked for.
        EXPECT_EQ(first.total, expected.size());
        EXPECT_EQ(first.rows, expected.mid(0, 2));
        for (const qint64 size : {1, 3, 100}) {
            Rows paged;
            // The bound is inclusive, so an offset equal to the number of matches is read as well
            // when the size divides it. With 6 matches and size 3 the offsets are 0, 3 and 6, and
            // the last must add nothing. An empty result is still read once.
            for (qint64 offset = 0; offset <= expected.size(); offset += size)
                paged += sales->developerSaleRows(search, size, offset);
            EXPECT_EQ(paged, expected) << "page size " << size;
        }
    }
    // The blank search lists every sale not cancelled, the odd statuses too.
    EXPECT_EQ(sales->developerSalePage(QString(), 100, 0).rows.size(), 6);
    // Capitals beyond ASCII fold as the typed text does.
    EXPECT_EQ(sales->developerSalePage(QStringLiteral("émile"), 100, 0).total, 1);
}

// A lead save takes a loose map of values, so it has to drop keys that are not its own columns; a
// follow-up then writes its own row and may move the lead's next date.
TEST_F(DeveloperDeskStoreTest, LeadSaveWritesOnlyItsColumnsAndFollowupsMoveTheNextDate)
{
    const qint64 id = leads->saveDeveloperLead({{QStringLiteral("id"), 999},
                                                {QStringLiteral("lead_number"), QStringLiteral("DEV-LEAD-00001")},
                                                {QStringLiteral("name"), QStringLiteral("Asha")},
                                                {QStringLiteral("no_such_column"), QStringLiteral("x")},
                                                {QStringLiteral("expected_value"), 25000.0}});
    // The id inside the map is ignored. Updating a row needs the separate id argument, as in the
    // second save.
    EXPECT_NE(id, 999);
    EXPECT_EQ(leads->developerLeads().first().value(QStringLiteral("id")).toLongLong(), id);
    // Saving under the row's own number is not a clash, and an update returns the id it was given.
    EXPECT_EQ(leads->saveDeveloperLead({{QStringLiteral("lead_number"), QStringLiteral("DEV-LEAD-00001")},
                                        {QStringLiteral("name"), QStringLiteral("Asha K")}},
                                       id),
              id);
    EXPECT_EQ(row(QStringLiteral("developer_leads"), id).value(QStringLiteral("name")).toString(),
              QStringLiteral("Asha K"));
    // Repeated number and missing name fail on the table.
    EXPECT_ANY_THROW(lead(QStringLiteral("DEV-LEAD-00001"), QStringLiteral("Other")));
    EXPECT_ANY_THROW(leads->saveDeveloperLead({{QStringLiteral("lead_number"), QStringLiteral("DEV-LEAD-00009")}}));

    leads->addDeveloperFollowup(QStringLiteral("2026-05-01T10:00:00.000"), id,
                                QStringLiteral("2026-05-10T00:00:00.000"), QStringLiteral("call back"));
    // An empty next date adds the follow-up but leaves the lead's next_follow_up at the date set
    // by the call before it.
    leads->addDeveloperFollowup(QStringLiteral("2026-05-02T10:00:00.000"), id, QString(), QString());
    EXPECT_EQ(row(QStringLiteral("developer_leads"), id).value(QStringLiteral("next_follow_up")).toString(),
              QStringLiteral("2026-05-10T00:00:00.000"));
    const Rows followups =
        db->rawQuery(QStringLiteral("SELECT * FROM developer_followups WHERE lead_id = ? ORDER BY id"), {id});
    ASSERT_EQ(followups.size(), 2);
    EXPECT_EQ(followups.at(0).value(QStringLiteral("note")).toString(), QStringLiteral("call back"));
    EXPECT_EQ(followups.at(1).value(QStringLiteral("next_follow_up_date")).toString(), QString());
    for (const Row &f : followups)
        EXPECT_EQ(f.value(QStringLiteral("status")).toString(), QStringLiteral("Completed"));
}

// Names are stored trimmed, and two products may not differ by letter case alone.
TEST_F(DeveloperDeskStoreTest, ProductsTrimDefaultTheCategoryAndRefuseACaseTwin)
{
    // A category of blanks falls back to "Software", while name and notes lose just their outer
    // spaces.
    const qint64 id = products->saveDeveloperProduct(
        {std::nullopt, QStringLiteral("  billing app "), QStringLiteral("  "), QStringLiteral(" n "), 1500.0, true});
    const Row saved = row(QStringLiteral("developer_products"), id);
    EXPECT_EQ(saved.value(QStringLiteral("product_name")).toString(), QStringLiteral("billing app"));
    EXPECT_EQ(saved.value(QStringLiteral("category")).toString(), QStringLiteral("Software"));
    EXPECT_EQ(saved.value(QStringLiteral("notes")).toString(), QStringLiteral("n"));
    // After trimming, this differs from the stored "billing app" only in its capitals, so it is
    // refused.
    EXPECT_ANY_THROW(products->saveDeveloperProduct(
        {std::nullopt, QStringLiteral("Billing App "), QStringLiteral("App"), QString(), 0.0, true}));
    products->saveDeveloperProduct(
        {std::nullopt, QStringLiteral("Android POS"), QStringLiteral("App"), QString(), 0.0, false});
    // Passing the id updates that row, so changing the case of its own name does not count as a
    // twin.
    products->saveDeveloperProduct({id, QStringLiteral("Billing App"), QStringLiteral("Web"), QString(), 9.0, true});
    QStringList all;
    for (const Row &r : products->developerProducts())
        all << r.value(QStringLiteral("product_name")).toString();
    EXPECT_EQ(all, (QStringList{QStringLiteral("Android POS"), QStringLiteral("Billing App")}));
    // The true flag leaves out the product saved with false as its last value, so one of the two
    // remains.
    ASSERT_EQ(products->developerProducts(true).size(), 1);
    EXPECT_EQ(products->developerProducts(true).first().value(QStringLiteral("category")).toString(),
              QStringLiteral("Web"));
}

// Saving a licence again clears a customer link that came from elsewhere, and the list starts with
// the earliest expiry.
TEST_F(DeveloperDeskStoreTest, LicencesKeepNoCustomerLinkAndListBySoonestExpiry)
{
    DeveloperLicenseStore::License first;
    first.customerName = QStringLiteral("Ravi");
    first.activationDate = QStringLiteral("2026-01-01T00:00:00.000");
    first.expiryDate = QStringLiteral("2027-01-01T00:00:00.000");
    const qint64 id = licenses->saveDeveloperLicense(first);
    // The link is set directly in the table, so that the second save has something to clear.
    execute(*db, QStringLiteral("UPDATE developer_licenses SET customer_id = ? WHERE id = ?"), {customer, id});
    first.id = id;
    first.status = QStringLiteral("SUSPENDED");
    EXPECT_EQ(licenses->saveDeveloperLicense(first), id);
    const Row saved = row(QStringLiteral("developer_licenses"), id);
    EXPECT_TRUE(saved.value(QStringLiteral("customer_id")).isNull());
    EXPECT_EQ(saved.value(QStringLiteral("status")).toString(), QStringLiteral("SUSPENDED"));

    DeveloperLicenseStore::License sooner = first;
    // Without an id the copy is inserted as a new licence; with it, the save would overwrite the
    // first one.
    sooner.id.reset();
    sooner.expiryDate = QStringLiteral("2026-07-01T00:00:00.000");
    const qint64 soonerId = licenses->saveDeveloperLicense(sooner);
    // The licence added last comes first because July 2026 is before January 2027. Both are
    // suspended by now, so that status does not keep a licence off the list.
    EXPECT_EQ(licenses->developerLicenses().first().value(QStringLiteral("id")).toLongLong(), soonerId);
}

} // namespace
} // namespace erp::test
