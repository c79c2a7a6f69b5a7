#include "database/schema/core_schema.h"
#include "database/sqlite/database.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

class CompanyProfileTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests count rows from zero and expect the first branch to have id 1, so this file
        // must not carry rows over from one test to the next.
        m_db = Database::open(test::testHome() + QStringLiteral("/company.db"));
        m_db->transaction([&](Transaction &txn) { CoreSchema::createCompanyProfileTables(txn); });
    }

    // name:type:notnull:default for every column, in table order.
    QStringList layout(const QString &table)
    {
        QStringList columns;
        for (const Row &row : m_db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            const QVariant dflt = row.value(QStringLiteral("dflt_value"));
            columns.append(QStringLiteral("%1:%2:%3:%4")
                               .arg(row.value(QStringLiteral("name")).toString(),
                                    row.value(QStringLiteral("type")).toString(),
                                    row.value(QStringLiteral("notnull")).toString(),
                                    dflt.isValid() ? dflt.toString() : QStringLiteral("-")));
        }
        return columns;
    }

    void addBranch(const QString &name)
    {
        // branch_name is the one column an insert has to supply; the others have defaults, apart
        // from the key, which SQLite assigns.
        erp::test::insert(*m_db, QStringLiteral("company_branches"), {{QStringLiteral("branch_name"), name}});
    }

    std::unique_ptr<Database> m_db;
};

// Builds entries in the format of layout() for text columns that are NOT NULL and default to an
// empty string: "city" becomes city:TEXT:1:''. The two formats have to change together.
QStringList textColumns(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list.append(QStringLiteral("%1:TEXT:1:''").arg(QLatin1String(name)));
    return list;
}

TEST_F(CompanyProfileTablesTest, ProfileLayout)
{
    QStringList expected = {QStringLiteral("id:INTEGER:0:-")};
    expected += textColumns({"business_name", "address_line1", "address_line2", "city", "district", "state", "pin_code",
                             "contact_person", "phone", "alternate_phone", "email", "gstin", "pan", "logo_path"});
    expected += {QStringLiteral("setup_complete:INTEGER:1:0"), QStringLiteral("created_at:TEXT:1:CURRENT_TIMESTAMP"),
                 QStringLiteral("updated_at:TEXT:1:CURRENT_TIMESTAMP")};
    EXPECT_EQ(layout(QStringLiteral("company_profile")), expected);
}

TEST_F(CompanyProfileTablesTest, BranchLayoutAndIndex)
{
    QStringList expected = {QStringLiteral("id:INTEGER:0:-"), QStringLiteral("branch_name:TEXT:1:-")};
    expected += textColumns(
        {"address_line1", "address_line2", "city", "district", "state", "pin_code", "contact_number", "gstin"});
    expected +=
        {QStringLiteral("is_head_office:INTEGER:1:0"), QStringLiteral("is_active:INTEGER:1:1"),
         QStringLiteral("created_at:TEXT:1:CURRENT_TIMESTAMP"), QStringLiteral("updated_at:TEXT:1:CURRENT_TIMESTAMP")};
    EXPECT_EQ(layout(QStringLiteral("company_branches")), expected);

    const Rows indexes = m_db->rawQuery(QStringLiteral("PRAGMA index_list(company_branches)"));
    // A UNIQUE constraint in the table definition would show up as a further index, so the count
    // of one also confirms that the named index alone keeps the names unique.
    ASSERT_EQ(indexes.size(), 1);
    EXPECT_EQ(indexes.first().value(QStringLiteral("name")).toString(),
              QStringLiteral("idx_company_branches_name_nocase"));
    EXPECT_EQ(indexes.first().value(QStringLiteral("unique")).toLongLong(), 1);
}

TEST_F(CompanyProfileTablesTest, NewTablesHoldNoRowsAndRepeatSafely)
{
    // SetUp has already created the tables, so these are the second and third runs. They must
    // neither fail nor add a starting row.
    m_db->transaction([&](Transaction &txn) { CoreSchema::createCompanyProfileTables(txn); });
    m_db->transaction([](Transaction &txn) { CoreSchema::createCompanyProfileTables(txn); });
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM company_profile")).toLongLong(), 0);
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM company_branches")).toLongLong(), 0);
}

TEST_F(CompanyProfileTablesTest, ProfileIsTheSingleRowOne)
{
    // The table is still empty at this point, so the refusal can only come from the id 2 and not
    // from a clash with an existing row.
    EXPECT_THROW(erp::test::insert(*m_db, QStringLiteral("company_profile"), {{QStringLiteral("id"), 2}}),
                 DatabaseError);
    // Without an id the primary key would pick 1 for the first row only.
    erp::test::insert(*m_db, QStringLiteral("company_profile"),
                      {{QStringLiteral("business_name"), QStringLiteral("Shop")}});
    EXPECT_THROW(erp::test::insert(*m_db, QStringLiteral("company_profile"),
                                   {{QStringLiteral("business_name"), QStringLiteral("Two")}}),
                 DatabaseError);

    const Row row = m_db->rawQuery(QStringLiteral("SELECT * FROM company_profile")).value(0);
    EXPECT_EQ(row.value(QStringLiteral("id")).toLongLong(), 1);
    EXPECT_EQ(row.value(QStringLiteral("gstin")).toString(), QString());
    EXPECT_EQ(row.value(QStringLiteral("setup_complete")).toLongLong(), 0);
    EXPECT_FALSE(row.value(QStringLiteral("created_at")).toString().isEmpty());
}

TEST_F(CompanyProfileTablesTest, BranchNamesIgnoreCaseAndSurroundingBlanks)
{
    addBranch(QStringLiteral("Head Office"));
    // The second name shows both rules at once: trimmed and compared without case, "  HEAD OFFICE
    // " equals "Head Office".
    for (const QString &clash :
         {QStringLiteral("head office"), QStringLiteral("  HEAD OFFICE "), QStringLiteral("Head Office")}) {
        SCOPED_TRACE(clash.toStdString());
        EXPECT_THROW(addBranch(clash), DatabaseError);
    }
    // Inner blanks still tell names apart.
    addBranch(QStringLiteral("Head  Office"));
    addBranch(QStringLiteral("Town Branch"));
    // The three are Head Office, the spelling with two inner blanks, and Town Branch; the refused
    // inserts left no rows.
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM company_branches")).toLongLong(), 3);

    const Row branch = m_db->rawQuery(QStringLiteral("SELECT * FROM company_branches WHERE id = 1")).value(0);
    EXPECT_EQ(branch.value(QStringLiteral("is_active")).toLongLong(), 1);
    EXPECT_EQ(branch.value(QStringLiteral("is_head_office")).toLongLong(), 0);
}

} // namespace
} // namespace erp
