/*
 * Compares the customer search done in the database with the entry rules applied to the whole
 * customer list in memory. The set-up plants five customers with overlapping names and differently
 * written mobiles. Both sides then get the same texts, and their answers are compared as ordered
 * id lists. A last test reads single customers by id.
 */
#include "support/masters_fixture.h"
#include "support/test_writes.h"

#include "database/customers/customer_search_store.h"
#include "database/customers/customer_store.h"
#include "models/customers/customer_list_lookup.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

// A customer without an id becomes 0 and is not dropped, so it keeps its place in the list and
// shows up as a difference.
QList<qint64> ids(const QList<Customer> &customers)
{
    QList<qint64> result;
    for (const Customer &customer : customers)
        result.append(customer.id.value_or(0));
    return result;
}

class CustomerSearchStoreTest : public MastersTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the rows below are written to the database it
        // provides.
        MastersTest::SetUp();
        // Ravi Kumar and ravi electricals have the same ten digits written differently, and
        // Aravind holds ravi in the middle of the name. Searches thus meet matches at the start,
        // inside a name and through the number.
        addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("98765 43210"));
        addCustomer(QStringLiteral("Kumar Traders"), QStringLiteral("+91 98765-11111"));
        addCustomer(QStringLiteral("Aravind"), QStringLiteral("9000012345"));
        addCustomer(QStringLiteral("ravi electricals"), QStringLiteral("9876543210"));
        // Inserted directly so that the row can carry a GST number, which is what the text abcde
        // is there to meet.
        erp::test::insert(db(), QStringLiteral("customers"),
                          {{QStringLiteral("name"), QStringLiteral("Meena Stores")},
                           {QStringLiteral("mobile"), QStringLiteral("9444455555")},
                           {QStringLiteral("gst"), QStringLiteral("33ABCDE1234F1Z5")}});
    }
};

// The database answers exactly as the entry rules over the whole list do.
TEST_F(CustomerSearchStoreTest, AnswersAsTheEntryRulesOverTheList)
{
    CustomerListLookup reference(CustomerStore(db()).getCustomers());
    CustomerSearchStore store(db());
    for (const QString &query :
         {QStringLiteral("ra"), QStringLiteral("RAVI"), QStringLiteral("kumar"), QStringLiteral("98765"),
          QStringLiteral("abcde"), QStringLiteral("r"), QStringLiteral("zz"), QStringLiteral("  ravi ")}) {
        SCOPED_TRACE(query.toStdString());
        // Checked under two sets of bounds, and as ordered lists, so a difference in order fails
        // as well as a difference in who was found.
        EXPECT_EQ(ids(store.suggestions(query, 0, 50)), ids(reference.suggestions(query, 0, 50)));
        EXPECT_EQ(ids(store.suggestions(query, 1, 1)), ids(reference.suggestions(query, 1, 1)));
    }
    // Mobiles stored with dots or letters are matched by their key too.
    erp::test::insert(db(), QStringLiteral("customers"),
                      {{QStringLiteral("name"), QStringLiteral("Dotted Mobile")},
                       {QStringLiteral("mobile"), QStringLiteral("98765.43210")}});
    erp::test::insert(db(), QStringLiteral("customers"),
                      {{QStringLiteral("name"), QStringLiteral("Noted Mobile")},
                       {QStringLiteral("mobile"), QStringLiteral("98765 43210 (shop)")}});
    // The lookup was built from a list read before the two inserts, so it has to be built again.
    // The store is kept, and its answers must include the new rows.
    reference = CustomerListLookup(CustomerStore(db()).getCustomers());
    // Three spellings of one number, with and without a country code or a leading zero, then a
    // number cut short and an empty one. The expected answers come from the lookup and are not
    // written down here.
    for (const QString &mobile : {QStringLiteral("9876543210"), QStringLiteral("+91 98765 43210"),
                                  QStringLiteral("098765 43210"), QStringLiteral("98765"), QStringLiteral("")}) {
        SCOPED_TRACE(mobile.toStdString());
        EXPECT_EQ(ids(store.mobileMatches(mobile)), ids(reference.mobileMatches(mobile)));
    }
}

TEST_F(CustomerSearchStoreTest, ReadsOneCustomerById)
{
    CustomerSearchStore store(db());
    // With only six customers in place, an id 100 higher belongs to nobody and must give no value.
    const qint64 id = addCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9123456780"));
    ASSERT_TRUE(store.customerById(id).has_value());
    EXPECT_EQ(store.customerById(id)->name, QStringLiteral("Asha Devi"));
    EXPECT_FALSE(store.customerById(id + 100).has_value());
}

} // namespace
