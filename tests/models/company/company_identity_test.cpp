/*
 * Checks which text a company identity gives for its name, contacts, addresses and branches,
 * before any data is present and after a profile and branch rows are supplied. One table holds all
 * cases: each builds a fresh identity from its own profile and rows, runs one query on it and
 * compares the returned string. The cases fix the order of fallback, from the branch's value to
 * the company's and, for the business name and branch list, to a built-in default.
 */
#include "models/company/company_identity.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace erp {
namespace {

using Identity = const CompanyIdentity &;
using Query = std::function<QString(Identity)>;

Row branchRow(const QString &name, const QVariantMap &extra = {})
{
    // The name goes in after the extra fields are copied, so it wins over a branch_name among
    // them.
    Row row = extra;
    row.insert(QStringLiteral("branch_name"), name);
    return row;
}

// The padding, the blank second address line and the null district are deliberate. Trimming must
// remove the first, and the address must skip the other two without leaving an empty part between
// commas.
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

// Each branch leaves different gaps. Head Office has only a name, North has a padded PIN and a
// blank gstin, and South has an address and gstin but no contact number.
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
    struct Case {
        const char *what;
        QVariantMap profile;
        Rows branches;
        // Both plain getters and lambdas fit this type, since std::function calls a pointer to a
        // const member function on the identity it is given.
        Query query;
        QString expected;
    };
    // Joining the names with a bar lets a list be compared as one string, which checks their order
    // and number too.
    const auto names = [](Identity company) { return company.activeBranchNames().join(QLatin1Char('|')); };
    const QString companyAddress = QStringLiteral("12 Main Road, Madurai, Tamil Nadu, 625001");
    // An address falls back as a whole, not part by part. North has only a PIN, so its address is
    // 620001 with no company city added, and South's does not borrow the company's state or PIN.
    // Phone and gstin fall back singly: North's blank gstin gives the company's. A name that
    // matches no branch gets the company's values.
    const Case cases[] = {
        // Before any load.
        {"unloaded name", {}, {}, &CompanyIdentity::businessName, QStringLiteral("Your Business")},
        {"unloaded branches", {}, {}, names, QStringLiteral("Head Office")},
        {"unloaded default", {}, {}, &CompanyIdentity::defaultBranch, QStringLiteral("Head Office")},
        {"unloaded gstin", {}, {}, &CompanyIdentity::gstin, QString()},
        {"unloaded address", {}, {}, &CompanyIdentity::companyAddress, QString()},
        {"unloaded branch phone",
         {},
         {},
         [](Identity company) { return company.branchPhone(QStringLiteral("Head Office")); },
         QString()},
        // Blank values fall back.
        {"blank name",
         {{QStringLiteral("business_name"), QStringLiteral("   ")}},
         {},
         &CompanyIdentity::businessName,
         QStringLiteral("Your Business")},
        {"blank branch name", {}, {branchRow(QStringLiteral("  "))}, names, QStringLiteral("Head Office")},
        // Company values, trimmed; empty address parts leave no doubled comma.
        {"name", kProfile, kBranches, &CompanyIdentity::businessName, QStringLiteral("Brivane Traders")},
        {"email", kProfile, kBranches, &CompanyIdentity::email, QStringLiteral("shop@brivane.in")},
        {"address", kProfile, kBranches, &CompanyIdentity::companyAddress, companyAddress},
        {"names", kProfile, kBranches, names, QStringLiteral("Head Office|North|South")},
        {"default", kProfile, kBranches, &CompanyIdentity::defaultBranch, QStringLiteral("Head Office")},
        // Branch values field by field, falling back to the company's.
        {"north address is its PIN alone", kProfile, kBranches,
         [](Identity company) { return company.branchAddress(QStringLiteral("North")); }, QStringLiteral("620001")},
        {"north phone", kProfile, kBranches,
         [](Identity company) { return company.branchPhone(QStringLiteral("north")); }, QStringLiteral("9000000001")},
        {"north blank gstin", kProfile, kBranches,
         [](Identity company) { return company.branchGstin(QStringLiteral("NORTH")); },
         QStringLiteral("33ABCDE1234F1Z5")},
        {"south gstin", kProfile, kBranches,
         [](Identity company) { return company.branchGstin(QStringLiteral("South")); },
         QStringLiteral("33ABCDE1234F2Z4")},
        {"south address", kProfile, kBranches,
         [](Identity company) { return company.branchAddress(QStringLiteral("South")); },
         QStringLiteral("4 Car Street, Tirunelveli")},
        {"south phone", kProfile, kBranches,
         [](Identity company) { return company.branchPhone(QStringLiteral("South")); }, QStringLiteral("9876543210")},
        {"head office in lower case", kProfile, kBranches,
         [](Identity company) {
             // The lookup result is only tested for presence and turned into a word, so that it
             // fits the string comparison shared by all cases.
             return company.branchByName(QStringLiteral("head office")) ? QStringLiteral("found") : QString();
         },
         QStringLiteral("found")},
        {"leading blank matches nothing", kProfile, kBranches,
         [](Identity company) {
             // Names are matched without regard to case but are not trimmed, so north finds the
             // branch and a leading space does not.
             return company.branchByName(QStringLiteral(" North")) ? QStringLiteral("found") : QString();
         },
         QString()},
        {"unmatched address", kProfile, kBranches,
         [](Identity company) { return company.branchAddress(QStringLiteral(" North")); }, companyAddress},
        {"unmatched phone", kProfile, kBranches,
         [](Identity company) { return company.branchPhone(QStringLiteral("Closed")); }, QStringLiteral("9876543210")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary identity lives until the end of this full expression, and the query
        // returns its string by value, so nothing refers to the identity afterwards.
        EXPECT_EQ(c.query(CompanyIdentity(c.profile, c.branches)), c.expected);
    }
}

} // namespace
} // namespace erp
