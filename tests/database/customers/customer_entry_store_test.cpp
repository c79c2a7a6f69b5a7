/*
 * Checks how a typed customer becomes a stored one, and when a stored one may be deleted. Entries
 * from documents go through resolve, which reuses a row, stores a new one, or throws to ask for a
 * choice or refuse the entry; the master form goes through saveMaster, which answers a duplicate
 * with -1. Deletion depends on a count of linked records. Most tests write rows into the fixture's
 * database and read the outcome back by SQL or through the stores. The two layout tests open a
 * database file of their own and build small tables by hand, to show that absent tables and
 * columns are tolerated.
 */
#include "database/customers/customer_store.h"
#include "support/masters_fixture.h"
#include "support/test_writes.h"

#include "database/customers/customer_entry_store.h"
#include "database/customers/customer_selection_required.h"
#include "database/schema/store_table_schema.h"
#include "models/customers/customer.h"
#include "support/test_environment.h"
#include "utils/erp_error.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

// Address, email and GST stay empty and no id is set, so resolve has to work from the name and
// mobile alone.
Customer entered(const QString &name, const QString &mobile)
{
    return Customer(name, mobile, QString(), QString(), QString());
}

class CustomerEntryStoreTest : public MastersTest {
protected:
    // The store's resolve needs an open transaction, so each call gets its own. Exceptions thrown
    // inside must come out of transaction() with their type intact, because the tests below catch
    // them by type.
    static Customer resolve(const Customer &customer)
    {
        return db().transaction([&](Transaction &txn) { return CustomerEntryStore::resolve(txn, customer); });
    }
    static qint64 customerCount() { return count(QStringLiteral("SELECT COUNT(*) FROM customers")); }
};

TEST_F(CustomerEntryStoreTest, ResolveReusesTheStoredCustomerWithTheSameMobileKeyAndName)
{
    const qint64 ravi = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
    // Both fields differ from the stored text but compare equal: the name ignores case and extra
    // spaces, and the mobile is reduced to a key, so "+91 98765-43210" becomes 9876543210.
    const Customer found = resolve(entered(QStringLiteral("  ravi   kumar "), QStringLiteral("+91 98765-43210")));
    EXPECT_EQ(found.id, ravi);
    // The stored spelling comes back, not the typed one.
    EXPECT_EQ(found.name, QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(customerCount(), 1);
}

TEST_F(CustomerEntryStoreTest, ResolveAsksForASelectionWhenTheMobileBelongsToOthers)
{
    const qint64 suresh = addCustomer(QStringLiteral("Suresh"), QStringLiteral("9876543210"));
    try {
        // The key matches Suresh but the name does not. Neither reusing his row nor adding a
        // second customer is acceptable here, so the user has to decide.
        resolve(entered(QStringLiteral("Ravi Kumar"), QStringLiteral("+91 98765-43210")));
        // Reached only when resolve returns normally. Without it a missing exception would let the
        // test pass unnoticed.
        FAIL() << "no selection was asked for";
    } catch (const CustomerSelectionRequired &e) {
        ASSERT_EQ(e.matches().size(), 1);
        EXPECT_EQ(e.matches().first().id, suresh);
        EXPECT_EQ(e.toString(), QStringLiteral("This mobile is already in Customer Master. Select the correct "
                                               "existing customer and save again."));
    }

    // Two stored customers with that key: both, in id order, even when one
    // of them has the typed name.
    const qint64 ravi = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("0091 98765 43210"));
    try {
        // The name alone would point to one row, yet two rows share the key, so a matching name
        // settles the choice only when it is the sole match.
        resolve(entered(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210")));
        FAIL() << "no selection was asked for";
    } catch (const CustomerSelectionRequired &e) {
        ASSERT_EQ(e.matches().size(), 2);
        EXPECT_EQ(e.matches().at(0).id, suresh);
        EXPECT_EQ(e.matches().at(1).id, ravi);
    }
    // Neither refused call left a row behind; the two customers are the ones added directly.
    EXPECT_EQ(customerCount(), 2);
}

TEST_F(CustomerEntryStoreTest, ResolveFindsStoredMobilesWrittenInAnyForm)
{
    // Trailing text and separators in a stored mobile must not hide it from the look-up, since
    // rows written by other routes are not reduced to the key.
    const qint64 irregular = addCustomer(QStringLiteral("Home"), QStringLiteral("98765 43210 (home)"));
    const qint64 dashed = addCustomer(QStringLiteral("Shop"), QStringLiteral("+91-98765-43210"));
    // These two differ from the wanted key in the last digit only, one with trailing text and one
    // with a leading zero. They guard against matching too loosely.
    addCustomer(QStringLiteral("Other"), QStringLiteral("9876543211 ext"));
    addCustomer(QStringLiteral("Other 2"), QStringLiteral("09876543211"));
    try {
        resolve(entered(QStringLiteral("Someone"), QStringLiteral("98765 43210")));
        FAIL() << "no selection was asked for";
    } catch (const CustomerSelectionRequired &e) {
        ASSERT_EQ(e.matches().size(), 2);
        // Insertion order decides here, not how regular the stored mobile is.
        EXPECT_EQ(e.matches().at(0).id, irregular);
        EXPECT_EQ(e.matches().at(1).id, dashed);
    }
}

TEST_F(CustomerEntryStoreTest, ResolveStoresANewCustomerUnderItsMobileKey)
{
    // The constructor takes name, mobile, address, email and GST in that order. The padding in
    // each field is there to be removed on storing.
    Customer typed(QStringLiteral("  Ravi   Kumar "), QStringLiteral("+91 98765-43210"), QStringLiteral(" Main Road "),
                   QStringLiteral(" ravi@example.com "), QStringLiteral(" 33abcde1234f1z5 "));
    typed.city = QStringLiteral(" Chennai ");
    typed.openingBalance = 500; // a typed document customer never carries these
    typed.openingBalanceType = Customer::kPayable;
    const Customer created = resolve(typed);
    ASSERT_TRUE(created.id.has_value());

    // Read from the table rather than from the returned object, so the checks cover what was
    // really written.
    const Row row = db().rawQuery(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {*created.id}).first();
    EXPECT_EQ(row.value(QStringLiteral("name")), QStringLiteral("Ravi Kumar"));
    // Resolve stores the ten-digit key itself, unlike saveMaster, which keeps the mobile as typed.
    EXPECT_EQ(row.value(QStringLiteral("mobile")), QStringLiteral("9876543210"));
    // The GST number is upper-cased as well as trimmed.
    EXPECT_EQ(row.value(QStringLiteral("gst")), QStringLiteral("33ABCDE1234F1Z5"));
    EXPECT_EQ(row.value(QStringLiteral("address")), QStringLiteral("Main Road"));
    EXPECT_EQ(row.value(QStringLiteral("email")), QStringLiteral("ravi@example.com"));
    EXPECT_EQ(row.value(QStringLiteral("city")), QStringLiteral("Chennai"));
    EXPECT_EQ(row.value(QStringLiteral("customer_type")), QStringLiteral("Regular"));
    // The typed object held 500 payable. Both values are discarded, and the new row starts at 0
    // receivable.
    EXPECT_EQ(row.value(QStringLiteral("balance_type")), QStringLiteral("RECEIVABLE"));
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("opening_balance")).toDouble(), 0.0);
}

TEST_F(CustomerEntryStoreTest, ResolveRefusesInvalidEntriesAndVanishedChoices)
{
    // Each entry breaks one rule and is otherwise valid, so the message shows which check fired.
    // The last mobile has ten digits and differs from the accepted 9876543210 only in its first
    // one.
    const std::pair<Customer, QString> refused[] = {
        {entered(QStringLiteral("  "), QStringLiteral("9876543210")), QStringLiteral("Enter the customer name.")},
        {entered(QStringLiteral("98765 43210"), QStringLiteral("9876543210")),
         QStringLiteral("Enter a name here; use the mobile field for the number.")},
        {entered(QStringLiteral("Ravi"), QString()), QStringLiteral("Enter the customer mobile number.")},
        {entered(QStringLiteral("Ravi"), QStringLiteral("5876543210")),
         QStringLiteral("Enter a 10-digit Indian mobile number (optional +91).")},
    };
    for (const auto &[customer, message] : refused) {
        try {
            resolve(customer);
            // Records the failure without leaving the test, so the remaining entries are still
            // tried.
            ADD_FAILURE() << "accepted " << customer.name.toStdString();
        } catch (const FormatError &e) {
            EXPECT_EQ(e.message(), message);
        }
    }

    // Once an id is set it outranks the typed fields: this name and mobile both differ from the
    // stored row, yet the stored row is returned.
    Customer chosen = entered(QStringLiteral("Typed Name"), QStringLiteral("9123456789"));
    chosen.id = addCustomer(QStringLiteral("Stored Name"), QStringLiteral("9000000000"));
    EXPECT_EQ(resolve(chosen).name, QStringLiteral("Stored Name")); // the entered fields are not written
    erp::test::remove(db(), QStringLiteral("customers"), QStringLiteral("id = ?"), {*chosen.id});
    try {
        // The typed name and mobile would be valid for a new customer, but a chosen id that has
        // gone must raise an error instead of quietly creating a replacement.
        resolve(chosen);
        FAIL() << "a deleted customer was resolved";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The selected customer no longer exists. Choose a customer again."));
    }
    // Covers the whole test: the refused entries stored nothing, and the one added customer was
    // removed.
    EXPECT_EQ(customerCount(), 0);
}

TEST_F(CustomerEntryStoreTest, ResolveReadsOnlyCandidateRowsThroughTheMobileIndexes)
{
    // Makes sure the two mobile indexes dropped further down are in place before the first
    // measurement.
    db().transaction([&](Transaction &txn) { StoreTableSchema::ensureCustomerIndexes(txn); });
    db().transaction([](Transaction &txn) {
        for (int i = 0; i < 3000; ++i) {
            // The number is padded to nine digits after the 7, so i = 42 gives 7000000042. All are
            // regular mobiles and none shares the key looked up below.
            txn.insert(QStringLiteral("customers"),
                       {{QStringLiteral("name"), QStringLiteral("Customer %1").arg(i)},
                        {QStringLiteral("mobile"), QStringLiteral("7%1").arg(i, 9, 10, QLatin1Char('0'))}});
        }
    });
    // A mobile without digits, so the table also holds an irregular row that must be passed over.
    addCustomer(QStringLiteral("Irregular"), QStringLiteral("n/a"));
    const qint64 ravi = addCustomer(QStringLiteral("Ravi"), QStringLiteral("+91 98765 43210"));

    {
        // The block ends this counter before the second one starts, so each measures only its own
        // resolve.
        erp::test::FullScanCounter scans(db());
        EXPECT_EQ(resolve(entered(QStringLiteral("ravi"), QStringLiteral("09876543210"))).id, ravi);
        // The table holds 3,002 rows by now, so a limit of 10 leaves no room for a walk through
        // it.
        EXPECT_LT(scans.steps(), 10);
    }
    {
        // Without the indexes the same look-up walks the whole table, which
        // shows that the counter sees table reads.
        erp::test::execute(db(), QStringLiteral("DROP INDEX idx_customers_mobile_digits"));
        erp::test::execute(db(), QStringLiteral("DROP INDEX idx_customers_mobile_irregular"));
        erp::test::FullScanCounter scans(db());
        // The answer is the same without the indexes; they change only the cost.
        EXPECT_EQ(resolve(entered(QStringLiteral("ravi"), QStringLiteral("09876543210"))).id, ravi);
        EXPECT_GE(scans.steps(), 3000);
    }
}

TEST_F(CustomerEntryStoreTest, SaveMasterRefusesDuplicateMobilesButNotTheCustomerItself)
{
    Customer asha = entered(QStringLiteral("Asha"), QStringLiteral("9876543210"));
    // An insert returns the new id, which is kept for the update below.
    const qint64 ashaId = CustomerEntryStore::saveMaster(db(), asha);
    ASSERT_GT(ashaId, 0);

    // Duplicates are judged by the reduced number, so another way of writing it does not get past
    // the check.
    EXPECT_EQ(CustomerEntryStore::saveMaster(db(), entered(QStringLiteral("Bala"), QStringLiteral("+91 98765 43210"))),
              -1);

    asha.id = ashaId;
    asha.notes = QStringLiteral("prefers evening calls");
    // With an id set and true as the third argument the call updates the row. The mobile is
    // unchanged, so the check has to leave out the customer's own row or no edit could be saved.
    EXPECT_EQ(CustomerEntryStore::saveMaster(db(), asha, true), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT notes FROM customers WHERE id = ?"), {ashaId}),
              QStringLiteral("prefers evening calls"));

    // Values are stored as given: no key reduction for the master form.
    const qint64 other =
        CustomerEntryStore::saveMaster(db(), entered(QStringLiteral(" Chitra "), QStringLiteral("+91 91234 56789")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT mobile FROM customers WHERE id = ?"), {other}),
              QStringLiteral("+91 91234 56789"));

    // Mobiles without digits are duplicates when the text is the same.
    EXPECT_GT(CustomerEntryStore::saveMaster(db(), entered(QStringLiteral("D"), QString())), 0);
    EXPECT_EQ(CustomerEntryStore::saveMaster(db(), entered(QStringLiteral("E"), QString())), -1);
    // Accepted although an empty mobile is already stored: neither has digits, but the texts
    // differ. Only the second "n/a" below is a duplicate.
    EXPECT_GT(CustomerEntryStore::saveMaster(db(), entered(QStringLiteral("F"), QStringLiteral("n/a"))), 0);
    EXPECT_EQ(CustomerEntryStore::saveMaster(db(), entered(QStringLiteral("G"), QStringLiteral("n/a"))), -1);
}

TEST_F(CustomerEntryStoreTest, PayableOpeningBalanceSurvivesTheNewLayout)
{
    // Confirms that this layout has no column named like the model's field; the type has to travel
    // through balance_type instead.
    ASSERT_FALSE(db().columnSet(QStringLiteral("customers")).contains(QStringLiteral("opening_balance_type")));
    Customer owed = entered(QStringLiteral("Supplier Friend"), QStringLiteral("9876543210"));
    owed.openingBalance = 1200;
    // Payable is used because a type lost on the way would read back as receivable, the table's
    // default, and go unnoticed.
    owed.openingBalanceType = Customer::kPayable;
    const qint64 id = CustomerStore(helper().database()).insertCustomer(owed);
    ASSERT_GT(id, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT balance_type FROM customers WHERE id = ?"), {id}),
              QStringLiteral("PAYABLE"));
    EXPECT_EQ(CustomerStore(helper().database()).getCustomers().first().openingBalanceType, Customer::kPayable);

    // The update finds its row by this id; the object used for the insert never received one.
    owed.id = id;
    owed.openingBalanceType = Customer::kReceivable;
    EXPECT_EQ(CustomerStore(helper().database()).updateCustomer(owed), 1);
    EXPECT_EQ(CustomerStore(helper().database()).getCustomers().first().openingBalanceType, Customer::kReceivable);
}

TEST(CustomerEntryStoreLayoutTest, MigratedLayoutKeepsTheTypeAndDropsUnknownKeys)
{
    // The layout of a file migrated from an early version: the type column is
    // opening_balance_type and some columns of the record are missing.
    auto db = Database::open(erp::test::testHome() + QStringLiteral("/migrated.db"));
    erp::test::execute(
        *db, QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
                            "mobile TEXT NOT NULL, address TEXT, email TEXT, gst TEXT, "
                            "opening_balance REAL NOT NULL DEFAULT 0, "
                            "opening_balance_type TEXT NOT NULL DEFAULT 'RECEIVABLE')"));
    Customer owed(QStringLiteral("Old Friend"), QStringLiteral("9876543210"), QString(), QString(), QString());
    owed.openingBalanceType = Customer::kPayable;
    // The table has no whatsapp column, so this value must be left out of the insert rather than
    // make the statement fail.
    owed.whatsapp = QStringLiteral("9876543210");
    const qint64 id = CustomerEntryStore::saveMaster(*db, owed);
    ASSERT_GT(id, 0);
    const Customer stored =
        Customer::fromMap(db->rawQuery(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {id}).first());
    // The column default is RECEIVABLE, so this holds only if the type was written to
    // opening_balance_type and read from there again.
    EXPECT_EQ(stored.openingBalanceType, Customer::kPayable);
    EXPECT_EQ(stored.whatsapp, QString());
}

TEST_F(CustomerEntryStoreTest, CustomersWithLinkedRecordsAreNotDeleted)
{
    const qint64 linked = addCustomer(QStringLiteral("Linked"), QStringLiteral("9876543210"));
    const qint64 free = addCustomer(QStringLiteral("Free"), QStringLiteral("9123456789"));
    erp::test::insert(db(), QStringLiteral("bills"),
                      {{QStringLiteral("bill_number"), QStringLiteral("GST-00001")},
                       {QStringLiteral("bill_type"), QStringLiteral("GST")},
                       {QStringLiteral("bill_date"), QStringLiteral("2026-04-01")},
                       {QStringLiteral("customer_id"), linked}});
    // Two receipts give the payment label its plural, next to the single invoice.
    for (int i = 1; i <= 2; ++i) {
        erp::test::insert(db(), QStringLiteral("customer_payments"),
                          {{QStringLiteral("receipt_number"), QStringLiteral("REC-%1").arg(i)},
                           {QStringLiteral("customer_id"), linked},
                           {QStringLiteral("payment_date"), QStringLiteral("2026-04-01")},
                           {QStringLiteral("amount"), 100.0}});
    }

    const CustomerDeleteImpact impact = CustomerStore(helper().database()).getCustomerDeleteImpact(linked);
    EXPECT_FALSE(impact.canDelete());
    // Kinds without records give no label.
    EXPECT_EQ(impact.linkedRecordLabels(), (QStringList{QStringLiteral("1 invoice"), QStringLiteral("2 payments")}));
    // The delete makes its own check and reports a refusal as false, so a caller need not ask for
    // the impact first.
    EXPECT_FALSE(CustomerStore(helper().database()).deleteCustomerIfUnused(linked));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = ?"), {linked}), 1);

    EXPECT_TRUE(CustomerStore(helper().database()).getCustomerDeleteImpact(free).canDelete());
    EXPECT_TRUE(CustomerStore(helper().database()).getCustomerDeleteImpact(free).linkedRecordLabels().isEmpty());
    EXPECT_TRUE(CustomerStore(helper().database()).deleteCustomerIfUnused(free));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = ?"), {free}), 0);
    // The row is already gone, so false means that nothing was deleted, not necessarily that links
    // exist.
    EXPECT_FALSE(CustomerStore(helper().database()).deleteCustomerIfUnused(free));
}

TEST(CustomerDeleteImpactTest, LabelsEveryKindInOrderWithPlurals)
{
    // Filled by hand without a database. Fields not set here count as zero and are left out of the
    // labels.
    CustomerDeleteImpact impact;
    impact.invoices = 2;
    impact.quotations = 1;
    impact.jobCards = 3;
    impact.crmLeads = 1;
    impact.soldSerials = 2;
    EXPECT_EQ(impact.linkedRecordLabels(),
              (QStringList{QStringLiteral("2 invoices"), QStringLiteral("1 quotation"), QStringLiteral("3 job cards"),
                           QStringLiteral("1 CRM lead"), QStringLiteral("2 sold serial records")}));
}

TEST(CustomerDeleteImpactLayoutTest, MissingTablesCountNothing)
{
    auto db = Database::open(erp::test::testHome() + QStringLiteral("/small.db"));
    erp::test::execute(*db, QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT, mobile TEXT)"));
    // Only customer_id ties a bill to a customer here; there is no status column, and the bill
    // must still be counted.
    erp::test::execute(
        *db, QStringLiteral("CREATE TABLE bills (id INTEGER PRIMARY KEY, customer_id INTEGER, bill_date TEXT)"));
    erp::test::execute(*db, QStringLiteral("CREATE TABLE quotations (id INTEGER PRIMARY KEY)")); // no customer_id
    erp::test::execute(*db, QStringLiteral("INSERT INTO customers (id, name, mobile) VALUES (1, 'A', '9876543210')"));
    erp::test::execute(*db, QStringLiteral("INSERT INTO bills (customer_id) VALUES (1)"));
    erp::test::execute(*db, QStringLiteral("INSERT INTO quotations (id) VALUES (1)"));
    const CustomerDeleteImpact impact = CustomerEntryStore::deleteImpact(*db, 1);
    EXPECT_EQ(impact.invoices, 1);
    // A quotation row exists, but without a customer_id column it cannot be tied to anyone, so it
    // counts as none.
    EXPECT_EQ(impact.quotations, 0);
    EXPECT_EQ(impact.crmLeads, 0);
    EXPECT_EQ(impact.soldSerials, 0);
    // One linked invoice is enough to refuse, and the tables that do not exist must not turn the
    // check into an error.
    EXPECT_FALSE(CustomerEntryStore::deleteIfUnused(*db, 1));

    // The indexes are created only where their table and column exist.
    db->transaction([&](Transaction &txn) { StoreTableSchema::ensureCustomerIndexes(txn); });
    // Run twice on purpose: the second call has to accept the indexes that the first one created.
    db->transaction([&](Transaction &txn) { StoreTableSchema::ensureCustomerIndexes(txn); });
    // Three names are looked for and two are found: quotations lacks customer_id, so its index is
    // skipped.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                        "('idx_customers_mobile_digits', 'idx_bills_customer_date', "
                                        "'idx_quotations_customer')"))
                  .toLongLong(),
              2);
}

} // namespace
