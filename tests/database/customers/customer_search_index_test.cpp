/*
 * Holds the in-memory customer search to the answers of the database search. Customers are planted
 * first, the index is read from the database once, and each text then goes to both searches, whose
 * id lists must be equal in content and order. The index answers with an optional: an empty list
 * says that no customer matches, while no value says that the index cannot decide and the database
 * has to be asked.
 */
#include "database/customers/customer_list_store.h"
#include "database/customers/customer_search_index.h"
#include "support/masters_fixture.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

// The in-memory search against the database's own, over texts that differ
// between the two kinds of lower-casing, blanks, numbers stored as numbers
// and fields that meet end to end.
TEST(CustomerSearchIndexTest, AnEmptyIndexFindsNothingButAnEmptyText)
{
    // Comparing an optional with a list succeeds only when it holds a value, so these checks also
    // pin that an empty index gives an answer and does not pass the question on.
    const CustomerSearchIndex index;
    EXPECT_EQ(index.find(QString()), QList<qint64>());
    EXPECT_EQ(index.find(QStringLiteral("a")), QList<qint64>());
}

class CustomerSearchIndexFileTest : public MastersTest {};

TEST_F(CustomerSearchIndexFileTest, FindsWhatTheDatabaseSearchFinds)
{
    auto add = [](const QVariantMap &row) { return erp::test::insert(db(), QStringLiteral("customers"), row); };
    add({{QStringLiteral("name"), QStringLiteral("Ravi Kumar")},
         {QStringLiteral("mobile"), QStringLiteral("9876543210")},
         {QStringLiteral("email"), QStringLiteral("Ravi@Sri.in")},
         {QStringLiteral("city"), QStringLiteral("Tiruppur")}});
    // SQLite's own lower() folds ASCII letters only, while Qt's folds É as well. The texts in both
    // cases further down show whether the index follows the database here.
    add({{QStringLiteral("name"), QStringLiteral("ÉLAN Stores")},
         {QStringLiteral("mobile"), QStringLiteral("9000000001")},
         {QStringLiteral("gst"), QStringLiteral("33ABCDE1234F1Z5")}});
    // Ravi stands in the address of this row and in the name of the first, so a search for it
    // compares which fields the two searches look at.
    add({{QStringLiteral("name"), QStringLiteral("முருகன் Traders")},
         {QStringLiteral("mobile"), QStringLiteral("9000000002")},
         {QStringLiteral("whatsapp"), QStringLiteral("+91 90000 00002")},
         {QStringLiteral("address"), QStringLiteral("Ravi Street")}});
    // Fields that meet: "xy" then "zw" is not "yz".
    add({{QStringLiteral("name"), QStringLiteral("xy")}, {QStringLiteral("mobile"), QStringLiteral("zw")}});
    // Its whatsapp is rewritten below as an SQL number and its city as NULL, so reading the index
    // meets a value given without quotes and a missing one.
    const qint64 numeric = add({{QStringLiteral("name"), QStringLiteral("Numbers")},
                                {QStringLiteral("mobile"), QStringLiteral("9000000003")}});
    erp::test::execute(db(), QStringLiteral("UPDATE customers SET whatsapp = 9123456789, city = NULL WHERE id = ?"),
                       {numeric});

    // Read after the last write, so that both searches answer over the same customers.
    const CustomerSearchIndex index = CustomerSearchIndex::read(db());
    CustomerListStore store(db());
    EXPECT_EQ(index.size(), store.countCustomers());
    // The texts cover surrounding blanks, mixed case, a blank inside a number, parts of words, the
    // LIKE wildcard % taken as typed text, and a name nobody has.
    const QStringList texts{QString(),
                            QStringLiteral(" rAVi "),
                            QStringLiteral("@sri."),
                            QStringLiteral("tirup"),
                            QStringLiteral("élan"),
                            QStringLiteral("ÉLAN"),
                            QStringLiteral("stores"),
                            QStringLiteral("முருகன்"),
                            QStringLiteral("+91 9"),
                            QStringLiteral("abcde"),
                            QStringLiteral("yz"),
                            QStringLiteral("zw"),
                            QStringLiteral("9123456789"),
                            QStringLiteral("%"),
                            QStringLiteral("9"),
                            QStringLiteral("nobody")};
    for (const QString &text : texts) {
        const std::optional<QList<qint64>> found = index.find(text);
        // Stops the test here, since the next line reads the optional's value and must not do so
        // when there is none.
        ASSERT_TRUE(found.has_value()) << text.toStdString();
        EXPECT_EQ(*found, store.searchCustomerIds(text)) << text.toStdString();
    }
    // Fixed results beside the comparison, so two searches that agree on a wrong answer still
    // fail. The text 9 finds four of the five customers, all but xy with the mobile zw.
    EXPECT_EQ(index.find(QStringLiteral("yz"))->size(), 0);
    EXPECT_EQ(index.find(QStringLiteral("9123456789")), (QList<qint64>{numeric}));
    EXPECT_EQ(index.find(QStringLiteral("9"))->size(), 4);
    // A NUL inside the text is left to the database.
    EXPECT_FALSE(index.find(QStringLiteral("a") + QChar(0) + QStringLiteral("b")).has_value());
}

} // namespace
