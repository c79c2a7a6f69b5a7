#include "support/masters_fixture.h"
#include "support/test_writes.h"

#include "database/customers/customer_search_store.h"
#include "database/customers/customer_store.h"
#include "models/customers/customer_entry_rules.h"
#include "models/customers/customer_list_lookup.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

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
        MastersTest::SetUp();
        addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("98765 43210"));
        addCustomer(QStringLiteral("Kumar Traders"), QStringLiteral("+91 98765-11111"));
        addCustomer(QStringLiteral("Aravind"), QStringLiteral("9000012345"));
        addCustomer(QStringLiteral("ravi electricals"), QStringLiteral("9876543210"));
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
    reference = CustomerListLookup(CustomerStore(db()).getCustomers());
    for (const QString &mobile : {QStringLiteral("9876543210"), QStringLiteral("+91 98765 43210"),
                                  QStringLiteral("098765 43210"), QStringLiteral("98765"), QStringLiteral("")}) {
        SCOPED_TRACE(mobile.toStdString());
        EXPECT_EQ(ids(store.mobileMatches(mobile)), ids(reference.mobileMatches(mobile)));
    }
}

// The straightforward read the store's index walk replaced: the whole
// table matched and sorted in one statement.
QList<qint64> plainSuggestionIds(Database &db, const QString &query, int offset, int limit)
{
    const QString q = CustomerEntryRules::nameKey(query);
    if (q.size() < 2)
        return {};
    const QString digits = CustomerEntryRules::looksLikePhoneNumber(q) ? CustomerEntryRules::mobileKey(q) : QString();
    const Rows rows = db.rawQuery(
        QStringLiteral("SELECT id FROM customers WHERE instr(lower(name), ?1) > 0 OR instr(lower(gst), ?1) > 0 "
                       "OR (length(?2) >= 2 AND (instr(mobile, ?2) > 0 OR instr(replace(replace(replace(replace("
                       "replace(mobile, ' ', ''), '-', ''), '+', ''), '(', ''), ')', ''), ?2) > 0)) "
                       "ORDER BY substr(lower(name), 1, length(?1)) = ?1 DESC, lower(name), id DESC "
                       "LIMIT ?3 OFFSET ?4"),
        {q, digits, limit, offset});
    QList<qint64> result;
    for (const Row &row : rows)
        result.append(row.value(QStringLiteral("id")).toLongLong());
    return result;
}

// Odd rows: wildcards and backslashes in names, letters outside ASCII in
// either case, twins that only the id orders, a name past every prefix
// bound, separators and letters in mobiles, GSTINs in any case.
TEST_F(CustomerSearchStoreTest, IndexWalkAnswersAsThePlainScan)
{
    const std::pair<const char *, const char *> odd[] = {
        {"RA%VI_ 100\\%", "98765-43210"},
        {"ra_vi", "(0) 98765 43210"},
        {"Ravi Kumar", "6000000079"},
        {"Ravi Kumar", "6000000079"},
        {"ravi kumar", "+91 60000 00079"},
        {"\xc3\x89mile R\xc3\xa9", "9000000000"},
        {"\xc3\xa9mile Ravi", "90000.00000"},
        {"ra\xf4\x8f\xbf\xbf end", "7000000001"},
        {"ra\xf0\x9f\x98\x80 smile", "7000000002"},
        {"rb after", "70000 00003"},
        {"Zed 60", "call 60 shop"},
        {"60 Feet Road Stores", "9999999999"},
        {"\xe0\xae\x95\xe0\xae\xa3\xe0\xae\xbf\xe0\xae\xa9\xe0\xae\xbf RA", "8000000000"},
    };
    for (const auto &[name, mobile] : odd)
        addCustomer(QString::fromUtf8(name), QString::fromUtf8(mobile));
    erp::test::insert(db(), QStringLiteral("customers"),
                      {{QStringLiteral("name"), QStringLiteral("Gst Holder")},
                       {QStringLiteral("mobile"), QStringLiteral("9111111111")},
                       {QStringLiteral("gst"), QStringLiteral("33RAVIE1234F1Z5")}});
    CustomerSearchStore store(db());
    const char *queries[] = {"ra",
                             "RA",
                             "ravi",
                             "ra%",
                             "a_v",
                             "\\",
                             "%",
                             "_",
                             "60",
                             "600",
                             "6000000079",
                             "+91 60000",
                             "98765 43210",
                             "\xc3\xa9",
                             "\xc3\x89mile",
                             "ra\xf4\x8f\xbf\xbf",
                             "r\xc3\xa9",
                             "\xe0\xae\x95",
                             "ravie",
                             "zz",
                             "  ravi   kumar ",
                             "rb"};
    const std::pair<int, int> pages[] = {{0, 50}, {0, 1}, {1, 2}, {2, 3}, {3, 50}, {6, 2}, {40, 5}};
    for (const char *text : queries) {
        const QString query = QString::fromUtf8(text);
        for (const auto &[offset, limit] : pages) {
            SCOPED_TRACE(query.toStdString() + " offset " + std::to_string(offset) + " limit " + std::to_string(limit));
            EXPECT_EQ(ids(store.suggestions(query, offset, limit)), plainSuggestionIds(db(), query, offset, limit));
        }
    }
    // Leading names come from a range of the index; a text many names hold
    // stops the walk at the page.
    const qint64 customers = db().scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong();
    {
        FullScanCounter scans(db());
        EXPECT_EQ(store.suggestions(QStringLiteral("ra"), 0, 2).size(), 2);
        EXPECT_EQ(scans.steps(), 0);
    }
    FullScanCounter scans(db());
    EXPECT_EQ(store.suggestions(QStringLiteral("um"), 0, 1).size(), 1);
    EXPECT_LT(scans.steps(), customers / 2);
}

TEST_F(CustomerSearchStoreTest, ReadsOneCustomerById)
{
    CustomerSearchStore store(db());
    const qint64 id = addCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9123456780"));
    ASSERT_TRUE(store.customerById(id).has_value());
    EXPECT_EQ(store.customerById(id)->name, QStringLiteral("Asha Devi"));
    EXPECT_FALSE(store.customerById(id + 100).has_value());
}

} // namespace
