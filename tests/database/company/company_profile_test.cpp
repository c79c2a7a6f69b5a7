/*
 * Checks how the company profile, its branches and the monthly sales targets are saved and read
 * back. One save writes the single profile row, keeps the head office branch in step with it, adds
 * or updates the listed branches and retires those left out. Results are read through CompanyStore
 * or by direct SQL. A new CompanyStore is made for each call, so whatever carries over from one
 * call to the next lives in the database.
 */
#include "database/company/company_store.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"

namespace erp::test {
namespace {

class CompanyProfileTest : public SessionFixture {
protected:
    // The spaces around the address, phone and GSTIN and the lower-case GSTIN and PAN are there so
    // that the tests can see values trimmed and put in capitals.
    static QVariantMap profile(const QString &name = QStringLiteral("Brivane Traders"))
    {
        return {{QStringLiteral("business_name"), name},
                {QStringLiteral("address_line1"), QStringLiteral(" 12 Main Road ")},
                {QStringLiteral("city"), QStringLiteral("Madurai")},
                {QStringLiteral("state"), QStringLiteral("Tamil Nadu")},
                {QStringLiteral("pin_code"), QStringLiteral("625001")},
                {QStringLiteral("phone"), QStringLiteral(" 9876543210 ")},
                {QStringLiteral("gstin"), QStringLiteral(" 33abcde1234f1z5 ")},
                {QStringLiteral("pan"), QStringLiteral("abcde1234f")}};
    }
    // Without an id the entry stands for a new branch, with one for a stored branch. An invalid
    // QVariant leaves the key out altogether instead of adding an empty value.
    static QVariantMap branch(const QString &name, const QVariant &id = QVariant())
    {
        QVariantMap entry{{QStringLiteral("branch_name"), name}, {QStringLiteral("city"), QStringLiteral("Trichy")}};
        if (id.isValid())
            entry.insert(QStringLiteral("id"), id);
        return entry;
    }
    qint64 branchId(const QString &name)
    {
        return db->scalar(QStringLiteral("SELECT id FROM company_branches WHERE branch_name = ?"), {name}).toLongLong();
    }
    // Returned as a QVariant so that a branch that does not exist (invalid) can be told from a
    // retired one (0).
    QVariant isActive(const QString &name)
    {
        return db->scalar(QStringLiteral("SELECT is_active FROM company_branches WHERE branch_name = ?"), {name});
    }
    // Everything a save may touch, to prove that a refused save touched nothing.
    QString snapshot()
    {
        QString text;
        // Table names cannot be bound as SQL parameters, so they are placed in the text; sorting
        // by the first column keeps two snapshots comparable.
        for (const QString &table : {QStringLiteral("company_profile"), QStringLiteral("company_branches"),
                                     QStringLiteral("account_opening_balances")}) {
            for (const Row &row : db->rawQuery(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table))) {
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    text += it.key() + QLatin1Char('=') + it.value().toString() + QLatin1Char(';');
                text += QLatin1Char('\n');
            }
        }
        return text;
    }
    // Adds the cash and digital openings of each branch. The map is sorted by branch name, so the
    // order of the rows does not matter when it is compared.
    QMap<QString, double> openingBalances()
    {
        QMap<QString, double> balances;
        for (const Row &row : db->rawQuery(QStringLiteral("SELECT * FROM account_opening_balances")))
            balances.insert(row.value(QStringLiteral("branch")).toString(),
                            row.value(QStringLiteral("cash_opening")).toDouble() +
                                row.value(QStringLiteral("digital_opening")).toDouble());
        return balances;
    }
};

TEST_F(CompanyProfileTest, FirstSaveCreatesTheHeadOfficeAndLaterSavesUpdateIt)
{
    EXPECT_FALSE(CompanyStore(helper().database()).getCompanyProfile().has_value());
    EXPECT_FALSE(CompanyStore(helper().database()).hasCompanyProfile());
    CompanyStore(helper().database()).saveCompanyProfile(profile(), {});

    // The row is copied out by value, because the store and the optional are temporaries that end
    // with this statement.
    const Row stored = *CompanyStore(helper().database()).getCompanyProfile();
    EXPECT_EQ(stored.value(QStringLiteral("id")).toLongLong(), 1);
    EXPECT_EQ(stored.value(QStringLiteral("gstin")).toString(), QStringLiteral("33ABCDE1234F1Z5"));
    EXPECT_EQ(stored.value(QStringLiteral("pan")).toString(), QStringLiteral("ABCDE1234F"));
    // A field that the profile leaves out reads back as an empty string.
    EXPECT_EQ(stored.value(QStringLiteral("address_line2")).toString(), QString());
    EXPECT_EQ(stored.value(QStringLiteral("setup_complete")).toLongLong(), 1);
    // The first save sets both times alike; after the second save, created_at must still hold this
    // value.
    EXPECT_EQ(stored.value(QStringLiteral("created_at")).toString(),
              stored.value(QStringLiteral("updated_at")).toString());
    EXPECT_TRUE(CompanyStore(helper().database()).hasCompanyProfile());

    Rows branches = CompanyStore(helper().database()).getCompanyBranches();
    // ASSERT stops the test here, since first() must not be called on an empty list.
    ASSERT_EQ(branches.size(), 1);
    const Row head = branches.first();
    EXPECT_EQ(head.value(QStringLiteral("branch_name")).toString(), QStringLiteral("Head Office"));
    EXPECT_EQ(head.value(QStringLiteral("address_line1")).toString(), QStringLiteral("12 Main Road"));
    EXPECT_EQ(head.value(QStringLiteral("contact_number")).toString(), QStringLiteral("9876543210"));
    EXPECT_EQ(head.value(QStringLiteral("gstin")).toString(), QStringLiteral("33ABCDE1234F1Z5"));
    EXPECT_EQ(head.value(QStringLiteral("is_head_office")).toLongLong(), 1);
    // The first save also gives the head office an opening balance row at zero.
    EXPECT_EQ(openingBalances(), (QMap<QString, double>{{QStringLiteral("Head Office"), 0.0}}));

    // A branch entry called head office is ignored; the head office follows the profile.
    QVariantMap changed = profile(QStringLiteral("Brivane Traders Pvt"));
    changed.insert(QStringLiteral("address_line1"), QStringLiteral("40 New Street"));
    CompanyStore(helper().database()).saveCompanyProfile(changed, {branch(QStringLiteral("HEAD OFFICE"))});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM company_profile")), 1);
    branches = CompanyStore(helper().database()).getCompanyBranches();
    ASSERT_EQ(branches.size(), 1);
    // The same id shows that the head office row was updated in place, not replaced by a new one.
    EXPECT_EQ(branches.first().value(QStringLiteral("id")), head.value(QStringLiteral("id")));
    EXPECT_EQ(branches.first().value(QStringLiteral("address_line1")).toString(), QStringLiteral("40 New Street"));
    // The ignored entry carried the city Trichy, so Madurai shows that the value came from the
    // profile.
    EXPECT_EQ(branches.first().value(QStringLiteral("city")).toString(), QStringLiteral("Madurai"));
    EXPECT_EQ(CompanyStore(helper().database()).getCompanyProfile()->value(QStringLiteral("created_at")),
              stored.value(QStringLiteral("created_at")));
}

TEST_F(CompanyProfileTest, RefusedSavesLeaveEverythingAsItWas)
{
    // North is stored first so that a refused save would show up if it had already retired the
    // branches missing from its list.
    CompanyStore(helper().database()).saveCompanyProfile(profile(), {branch(QStringLiteral("North"))});
    const QString before = snapshot();

    struct Case {
        QVariantMap profile;
        Rows branches;
        QString expected;
    };
    QVariantMap blankName = profile(QStringLiteral("   "));
    QVariantMap badGstin = profile();
    // The 14th character is Y where the valid number has Z.
    badGstin.insert(QStringLiteral("gstin"), QStringLiteral("33ABCDE1234F1Y5"));
    QVariantMap badBranchGstin = branch(QStringLiteral("West"));
    // Here the 13th character is 0 where the valid number has 1.
    badBranchGstin.insert(QStringLiteral("gstin"), QStringLiteral("33ABCDE1234F0Z5"));
    // In the last two cases a valid East comes before the faulty entry, so the snapshot would show
    // it if branches were written before all were checked. Names are compared trimmed and without
    // regard to case: " east  " clashes with "East" and is reported as "east".
    const Case cases[] = {
        {blankName, {}, QStringLiteral("Invalid argument(s): Company / Business Name is required.")},
        {badGstin, {}, QStringLiteral("Invalid argument(s): Enter a valid 15-character GSTIN or leave it blank.")},
        {profile(),
         {branch(QStringLiteral("East")), branch(QStringLiteral(" east  "))},
         QStringLiteral("Invalid argument(s): Duplicate branch name: east")},
        {profile(),
         {branch(QStringLiteral("East")), badBranchGstin},
         QStringLiteral("Invalid argument(s): Enter a valid GSTIN for branch West or leave it blank.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(refusal([&] { CompanyStore(helper().database()).saveCompanyProfile(c.profile, c.branches); }),
                  c.expected);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(CompanyProfileTest, BranchesAreRetiredNeverDeletedAndKeepTheirBalances)
{
    CompanyStore(helper().database())
        .saveCompanyProfile(profile(), {branch(QStringLiteral("North")), branch(QStringLiteral("South"))});
    EXPECT_EQ(openingBalances(), (QMap<QString, double>{{QStringLiteral("Head Office"), 0.0},
                                                        {QStringLiteral("North"), 0.0},
                                                        {QStringLiteral("South"), 0.0}}));
    // Balances other than zero are written directly, so a later save that reset or recreated these
    // rows would be noticed.
    erp::test::rawUpdate(
        *db, QStringLiteral("UPDATE account_opening_balances SET cash_opening = 500 WHERE branch = 'North'"));
    erp::test::rawUpdate(
        *db, QStringLiteral("UPDATE account_opening_balances SET cash_opening = 70 WHERE branch = 'South'"));
    const qint64 north = branchId(QStringLiteral("North"));
    const qint64 south = branchId(QStringLiteral("South"));

    // South leaves the list; North is kept by its id; East arrives already retired.
    QVariantMap east = branch(QStringLiteral("East"));
    east.insert(QStringLiteral("is_active"), 0);
    QVariantMap west = branch(QStringLiteral("West"));
    // Text that is not a number still counts as active: West is expected to be stored with 1.
    west.insert(QStringLiteral("is_active"), QStringLiteral("yes"));
    // North is matched by its id and its name is trimmed. Ghost names an id that no branch has, so
    // the entry is dropped and not added as a new branch.
    CompanyStore(helper().database())
        .saveCompanyProfile(
            profile(), {branch(QStringLiteral(" North "), north), east, west, branch(QStringLiteral("Ghost"), 9999)});
    EXPECT_EQ(isActive(QStringLiteral("South")).toLongLong(), 0);
    EXPECT_EQ(isActive(QStringLiteral("North")).toLongLong(), 1);
    EXPECT_EQ(isActive(QStringLiteral("East")).toLongLong(), 0);
    EXPECT_EQ(isActive(QStringLiteral("West")).toLongLong(), 1);
    EXPECT_FALSE(isActive(QStringLiteral("Ghost")).isValid());
    // The five are Head Office, North, South, East and West, as the plain list includes retired
    // branches.
    EXPECT_EQ(CompanyStore(helper().database()).getCompanyBranches().size(), 5);
    QStringList active;
    // Passing true leaves out the retired branches, here South and East.
    for (const Row &row : CompanyStore(helper().database()).getCompanyBranches(true))
        active.append(row.value(QStringLiteral("branch_name")).toString());
    EXPECT_EQ(active, (QStringList{QStringLiteral("Head Office"), QStringLiteral("North"), QStringLiteral("West")}));
    // South keeps its 70 although it is retired. East has no row because it arrived inactive,
    // while the active West starts at zero.
    EXPECT_EQ(openingBalances(), (QMap<QString, double>{{QStringLiteral("Head Office"), 0.0},
                                                        {QStringLiteral("North"), 500.0},
                                                        {QStringLiteral("South"), 70.0},
                                                        {QStringLiteral("West"), 0.0}}));

    // A retired name cannot come back as a new branch, only by its id.
    const QString before = snapshot();
    // With no id the entry is treated as a new branch, and its name collides with the retired
    // South even though the case differs.
    const QString clash = refusal(
        [&] { CompanyStore(helper().database()).saveCompanyProfile(profile(), {branch(QStringLiteral("south"))}); });
    EXPECT_TRUE(clash.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive)) << clash.toStdString();
    // This refusal comes from the database's unique constraint and not from a check of the
    // arguments, yet it too must leave no partial write behind.
    EXPECT_EQ(snapshot(), before);
    // With its id South becomes active again, and North is retired by the same save because it is
    // not in the list.
    CompanyStore(helper().database()).saveCompanyProfile(profile(), {branch(QStringLiteral("South"), south)});
    EXPECT_EQ(isActive(QStringLiteral("South")).toLongLong(), 1);
    EXPECT_EQ(isActive(QStringLiteral("North")).toLongLong(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM company_branches")), 5);

    // The head office's id in an entry cannot turn it into an ordinary branch.
    const qint64 head = branchId(QStringLiteral("Head Office"));
    CompanyStore(helper().database()).saveCompanyProfile(profile(), {branch(QStringLiteral("Renamed"), head)});
    EXPECT_EQ(branchId(QStringLiteral("Head Office")), head);
    EXPECT_EQ(isActive(QStringLiteral("Head Office")).toLongLong(), 1);
    // Neither a rename nor a new branch came of the entry: the name Renamed is found nowhere.
    EXPECT_FALSE(isActive(QStringLiteral("Renamed")).isValid());
}

// The rows are inserted directly because saveCompanyProfile refuses a blank name, so it could not
// produce every state tested here.
TEST_F(CompanyProfileTest, SetupIsCompleteOnlyWithANameAndTheFlag)
{
    struct Case {
        const char *name;
        // Holds a number or text, as the flag stored as "1" must count just like the number 1. The
        // value 2 does not count, so being non-zero is not enough.
        QVariant setupComplete;
        bool expected;
    };
    const Case cases[] = {
        {"Brivane", 1, true},  {"Brivane", QStringLiteral("1"), true}, {"Brivane", 0, false}, {"   ", 1, false},
        {"Brivane", 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses id 1 again, and Replace overwrites the row left by the case before it.
        erp::test::insert(*db, QStringLiteral("company_profile"),
                          {{QStringLiteral("id"), 1},
                           {QStringLiteral("business_name"), QString::fromUtf8(c.name)},
                           {QStringLiteral("setup_complete"), c.setupComplete}},
                          ConflictAlgorithm::Replace);
        EXPECT_EQ(CompanyStore(helper().database()).hasCompanyProfile(), c.expected);
    }
}

TEST_F(CompanyProfileTest, SalesTargetsAreKeptPerMonthAndBranchFilter)
{
    // An older file without the table gets it when the program opens it.
    erp::test::execute(*db, QStringLiteral("DROP TABLE IF EXISTS dashboard_monthly_targets"));
    // The table is created on opening, so the database has to be closed and opened again. The db
    // pointer is then set anew, since it referred to the connection that was closed.
    helper().closeDatabase();
    db = &programDatabase();
    EXPECT_EQ(CompanyStore(helper().database())
                  .getDashboardSalesTarget(QStringLiteral("2026-04"), QStringLiteral("All Branches")),
              0.0);

    CompanyStore(helper().database())
        .saveDashboardSalesTarget(QStringLiteral("2026-04"), QStringLiteral("All Branches"), 25000.6);
    // Saving the same month and filter again replaces the 25000.6, and the new amount keeps its
    // fraction.
    CompanyStore(helper().database())
        .saveDashboardSalesTarget(QStringLiteral("2026-04"), QStringLiteral("All Branches"), 30000.25);
    CompanyStore(helper().database()).saveDashboardSalesTarget(QStringLiteral("2026-04"), QStringLiteral("North"), 0);
    // One row is for All Branches and one for North: a target of zero is stored as a row and does
    // not remove one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM dashboard_monthly_targets")), 2);
    EXPECT_DOUBLE_EQ(CompanyStore(helper().database())
                         .getDashboardSalesTarget(QStringLiteral("2026-04"), QStringLiteral("All Branches")),
                     30000.25);
    // A stored zero reads the same as a target that was never set, so only the row count above
    // tells them apart.
    EXPECT_EQ(
        CompanyStore(helper().database()).getDashboardSalesTarget(QStringLiteral("2026-04"), QStringLiteral("North")),
        0.0);
    EXPECT_EQ(
        CompanyStore(helper().database()).getDashboardSalesTarget(QStringLiteral("2026-04"), QStringLiteral("north")),
        0.0);
    // April's target does not carry over into May.
    EXPECT_EQ(CompanyStore(helper().database())
                  .getDashboardSalesTarget(QStringLiteral("2026-05"), QStringLiteral("All Branches")),
              0.0);
}

} // namespace
} // namespace erp::test
