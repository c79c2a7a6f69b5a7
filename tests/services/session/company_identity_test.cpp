/*
 * Checks the business and branch details that CompanyIdentity hands out, first from values set
 * directly and then from a database. The class keeps one loaded profile and branch list behind
 * static functions, so each query answers from whatever setLoaded or load stored last. Reading
 * trims values and falls back from branch to company, and for the business name and the branch
 * list to fixed defaults. Because that state outlives a single test, each check first loads what
 * it needs.
 */
#include "database/company/company_store.h"
#include "session_fixture.h"

namespace erp::test {
namespace {

using Query = std::function<QString()>;

// The name goes in last, so it wins over a branch_name that the extra fields might bring.
Row branchRow(const QString &name, const QVariantMap &extra = {})
{
    Row row = extra;
    row.insert(QStringLiteral("branch_name"), name);
    return row;
}

// The stray blanks are deliberate, as the expected values come back trimmed. The second address
// line holds only blanks and the district is null, which are two ways for an address part to be
// absent.
const QVariantMap kProfile{{QStringLiteral("business_name"), QStringLiteral("  Brivane Traders ")},
                           {QStringLiteral("address_line1"), QStringLiteral(" 12 Main Road ")},
                           {QStringLiteral("address_line2"), QStringLiteral("   ")},
                           {QStringLiteral("city"), QStringLiteral("Madurai")},
                           {QStringLiteral("district"), QVariant()},
                           {QStringLiteral("state"), QStringLiteral("Tamil Nadu")},
                           {QStringLiteral("pin_code"), QStringLiteral("625001")},
                           {QStringLiteral("phone"), QStringLiteral(" 9876543210")},
                           {QStringLiteral("email"), QStringLiteral("shop@brivane.in ")},
                           {QStringLiteral("gstin"), QStringLiteral("33ABCDE1234F1Z5")}};

// Each row leaves different gaps. Head Office has a name alone. North has a PIN and a phone number
// but a blank tax number, and South has a tax number and part of an address but no phone number,
// so each fallback is met by at least one of them.
const Rows kBranches{
    branchRow(QStringLiteral("Head Office")),
    branchRow(QStringLiteral("North"), {{QStringLiteral("pin_code"), QStringLiteral(" 620001 ")},
                                        {QStringLiteral("contact_number"), QStringLiteral("9000000001")},
                                        {QStringLiteral("gstin"), QStringLiteral("  ")}}),
    branchRow(QStringLiteral("South"), {{QStringLiteral("gstin"), QStringLiteral("33ABCDE1234F2Z4")},
                                        {QStringLiteral("city"), QStringLiteral("Tirunelveli")},
                                        {QStringLiteral("address_line1"), QStringLiteral("4 Car Street")}}),
};

TEST(CompanyIdentityTest, ValuesAndFallbacks)
{
    // The query is stored and not yet run, because it has to read the state after this case's
    // profile and branches have been set.
    struct Case {
        const char *what;
        QVariantMap profile;
        Rows branches;
        Query query;
        QString expected;
    };
    // Joining the names into one string lets a list be compared in the same column as the single
    // values, with its order included.
    const auto names = [] { return CompanyIdentity::activeBranchNames().join(QLatin1Char('|')); };
    // Of the six address fields, the blank second line and the null district drop out, and the
    // other four are joined by a comma and a blank.
    const QString companyAddress = QStringLiteral("12 Main Road, Madurai, Tamil Nadu, 625001");
    // Phone and tax number fall back to the company one by one, but an address falls back only as
    // a whole. North has just a PIN, so its address is "620001" without the company's city, and
    // South's stops at "Tirunelveli" without the state. Names match in any letter case, yet blanks
    // count: "NORTH" finds the branch and " North" does not. An unmatched name gets the company's
    // values instead of an error.
    const Case cases[] = {
        // Before any load.
        {"unloaded name", {}, {}, CompanyIdentity::businessName, QStringLiteral("Your Business")},
        {"unloaded branches", {}, {}, names, QStringLiteral("Head Office")},
        {"unloaded default", {}, {}, CompanyIdentity::defaultBranch, QStringLiteral("Head Office")},
        {"unloaded gstin", {}, {}, CompanyIdentity::gstin, QString()},
        {"unloaded address", {}, {}, CompanyIdentity::companyAddress, QString()},
        {"unloaded branch phone", {}, {}, [] { return CompanyIdentity::branchPhone(QStringLiteral("Head Office")); },
         QString()},
        // Blank values fall back.
        {"blank name", {{QStringLiteral("business_name"), QStringLiteral("   ")}}, {}, CompanyIdentity::businessName,
         QStringLiteral("Your Business")},
        {"blank branch name", {}, {branchRow(QStringLiteral("  "))}, names, QStringLiteral("Head Office")},
        // Company values, trimmed; empty address parts leave no doubled comma.
        {"name", kProfile, kBranches, CompanyIdentity::businessName, QStringLiteral("Brivane Traders")},
        {"email", kProfile, kBranches, CompanyIdentity::email, QStringLiteral("shop@brivane.in")},
        {"address", kProfile, kBranches, CompanyIdentity::companyAddress, companyAddress},
        {"names", kProfile, kBranches, names, QStringLiteral("Head Office|North|South")},
        {"default", kProfile, kBranches, CompanyIdentity::defaultBranch, QStringLiteral("Head Office")},
        // Branch values field by field, falling back to the company's.
        {"north address is its PIN alone", kProfile, kBranches,
         [] { return CompanyIdentity::branchAddress(QStringLiteral("North")); }, QStringLiteral("620001")},
        {"north phone", kProfile, kBranches, [] { return CompanyIdentity::branchPhone(QStringLiteral("north")); },
         QStringLiteral("9000000001")},
        {"north blank gstin", kProfile, kBranches, [] { return CompanyIdentity::branchGstin(QStringLiteral("NORTH")); },
         QStringLiteral("33ABCDE1234F1Z5")},
        {"south gstin", kProfile, kBranches, [] { return CompanyIdentity::branchGstin(QStringLiteral("South")); },
         QStringLiteral("33ABCDE1234F2Z4")},
        {"south address", kProfile, kBranches, [] { return CompanyIdentity::branchAddress(QStringLiteral("South")); },
         QStringLiteral("4 Car Street, Tirunelveli")},
        {"south phone", kProfile, kBranches, [] { return CompanyIdentity::branchPhone(QStringLiteral("South")); },
         QStringLiteral("9876543210")},
        {"head office in lower case", kProfile, kBranches,
         [] { return CompanyIdentity::branchByName(QStringLiteral("head office")) ? QStringLiteral("found") : QString(); },
         QStringLiteral("found")},
        {"leading blank matches nothing", kProfile, kBranches,
         [] { return CompanyIdentity::branchByName(QStringLiteral(" North")) ? QStringLiteral("found") : QString(); },
         QString()},
        {"unmatched address", kProfile, kBranches,
         [] { return CompanyIdentity::branchAddress(QStringLiteral(" North")); }, companyAddress},
        {"unmatched phone", kProfile, kBranches, [] { return CompanyIdentity::branchPhone(QStringLiteral("Closed")); },
         QStringLiteral("9876543210")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces profile and branches together, so no case sees values of the one before. The
        // cases meant as unloaded pass two empty arguments, which puts the defaults back wherever
        // they stand in the table.
        CompanyIdentity::setLoaded(c.profile, c.branches);
        EXPECT_EQ(c.query(), c.expected);
    }
    // Leaves the shared state empty for tests that run later in the same process.
    CompanyIdentity::setLoaded({}, {});
}

class CompanyIdentityLoadTest : public SessionFixture {};

TEST_F(CompanyIdentityLoadTest, LoadReadsTheProfileAndOnlyActiveBranches)
{
    // Nothing has been saved by this test yet, so loading has to end in the same defaults as the
    // empty state above and not in an error.
    CompanyIdentity::load(helper());
    EXPECT_EQ(CompanyIdentity::businessName(), QStringLiteral("Your Business"));
    EXPECT_EQ(CompanyIdentity::activeBranchNames(), QStringList{QStringLiteral("Head Office")});

    // The branches are saved with "south" first and without a Head Office. Two of them carry no
    // is_active value and count as active, while the third is switched off by its zero.
    CompanyStore(helper().database()).saveCompanyProfile({{QStringLiteral("business_name"), QStringLiteral("Brivane")},
                                 {QStringLiteral("city"), QStringLiteral("Madurai")}},
                                {{{QStringLiteral("branch_name"), QStringLiteral("south")}},
                                 {{QStringLiteral("branch_name"), QStringLiteral("North")}},
                                 {{QStringLiteral("branch_name"), QStringLiteral("Closed")},
                                  {QStringLiteral("is_active"), 0}}});
    CompanyIdentity::load(helper());
    EXPECT_EQ(CompanyIdentity::businessName(), QStringLiteral("Brivane"));
    // Head Office is listed although it was not among the saved rows, and North comes before
    // south, so the order is not the one of saving.
    EXPECT_EQ(CompanyIdentity::activeBranchNames(),
              (QStringList{QStringLiteral("Head Office"), QStringLiteral("North"), QStringLiteral("south")}));
    // No address was given for Head Office, so the company's is used; with the city as its only
    // part it has no comma.
    EXPECT_EQ(CompanyIdentity::branchAddress(QStringLiteral("Head Office")), QStringLiteral("Madurai"));
    // An inactive branch cannot be found by name either, so callers see it just like a name that
    // never existed.
    EXPECT_FALSE(CompanyIdentity::branchByName(QStringLiteral("Closed")).has_value());
}

} // namespace
} // namespace erp::test
