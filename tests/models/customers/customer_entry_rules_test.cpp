/*
 * Checks how customer details typed on an entry form are judged and normalised, and how a customer
 * record is read from a map. Text goes in as typed, and the tests compare the exact message, key
 * or list of customers that comes out, so a change of wording in the rules shows up here as a
 * failure. The mobile key is the base for the matching test, where differently written numbers
 * must meet as one. The last test stands apart: it covers the defaults, key precedence and type
 * checks of the map form.
 */
#include "models/customers/customer.h"
#include "models/customers/customer_entry_rules.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

using namespace erp;

namespace {

// Compared in full by five rows of the mobile error table, so it must stay letter for letter what
// mobileError returns.
const QString kInvalidMobile = QStringLiteral("Enter a 10-digit Indian mobile number (optional +91).");

Customer customer(qint64 id, const QString &name, const QString &mobile, const QString &gst = {})
{
    Customer c(name, mobile, QString(), QString(), gst);
    c.id = id;
    return c;
}

// Keeps the order of the list, so one comparison checks both who was found and in what order.
QStringList names(const QList<Customer> &customers)
{
    QStringList result;
    for (const Customer &c : customers)
        result << c.name;
    return result;
}

TEST(CustomerEntryRulesTest, MobileKeyDropsPunctuationAndIndianPrefixes)
{
    // A prefix goes only when ten digits remain: 919876543210 loses its 91, but 91987654321 would
    // leave nine digits and stays whole, as does 0091987654321.
    const std::pair<const char *, const char *> cases[] = {
        {"+91 98765 43210", "9876543210"},
        {"0091-9876543210", "9876543210"},
        {"09876543210", "9876543210"},
        {"919876543210", "9876543210"},
        {"(98765) 43210", "9876543210"},
        {"9876543210", "9876543210"},
        {"no digits", ""},
        {"", ""},
        // Other lengths stay as they are (and fail mobileError).
        {"98765432", "98765432"},
        {"0091987654321", "0091987654321"},
        {"91987654321", "91987654321"},
    };
    for (const auto &[input, key] : cases)
        EXPECT_EQ(CustomerEntryRules::mobileKey(QString::fromUtf8(input)), QString::fromUtf8(key)) << input;
}

TEST(CustomerEntryRulesTest, MobileErrorAcceptsIndianMobilesAndRefusesOthers)
{
    // An empty optional means the number is accepted. Blank input has its own message, apart from
    // a wrong number. The rows with a letter or a plus in the middle hold ten good digits, so the
    // typed text has to be checked as well as its digits.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"+91 98765 43210", std::nullopt},
        {"(98765) 43210", std::nullopt},
        {"0091-9876543210", std::nullopt},
        {"09876543210", std::nullopt},
        {"  9876543210  ", std::nullopt},
        {"", QStringLiteral("Enter the customer mobile number.")},
        {"   ", QStringLiteral("Enter the customer mobile number.")},
        {"5876543210", kInvalidMobile},  // key begins with 5
        {"98765432", kInvalidMobile},    // 8 digits
        {"98765a43210", kInvalidMobile}, // a letter
        {"98765+43210", kInvalidMobile}, // plus only allowed first
        {"+91 98765 432100", kInvalidMobile},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(CustomerEntryRules::mobileError(QString::fromUtf8(input)), expected) << input;
}

TEST(CustomerEntryRulesTest, NameErrorRefusesEmptyNamesAndPhoneNumbers)
{
    // Tabs and spaces alone count as no name.
    EXPECT_EQ(CustomerEntryRules::nameError(QStringLiteral("  \t ")), QStringLiteral("Enter the customer name."));
    EXPECT_EQ(CustomerEntryRules::nameError(QStringLiteral("98765 43210")),
              QStringLiteral("Enter a name here; use the mobile field for the number."));
    // Phone punctuation around the digits does not turn a number into a name, while the digit in
    // "Ravi 2" below is fine because letters stand beside it.
    EXPECT_EQ(CustomerEntryRules::nameError(QStringLiteral("+91 (98765)-43210")),
              QStringLiteral("Enter a name here; use the mobile field for the number."));
    EXPECT_EQ(CustomerEntryRules::nameError(QStringLiteral("Ravi 2")), std::nullopt);
    EXPECT_EQ(CustomerEntryRules::cleanName(QStringLiteral("  Ravi \t  Kumar  ")), QStringLiteral("Ravi Kumar"));
    // The key is trimmed and collapsed like the clean name, then lowercased, so names differing
    // only in case or spacing compare equal.
    EXPECT_EQ(CustomerEntryRules::nameKey(QStringLiteral("  Ravi \t  KUMAR  ")), QStringLiteral("ravi kumar"));
}

TEST(CustomerEntryRulesTest, MobileMatchesCompareByKeyInGivenOrder)
{
    const QList<Customer> customers{customer(1, QStringLiteral("A"), QStringLiteral("09876543210")),
                                    customer(2, QStringLiteral("B"), QStringLiteral("9123456789")),
                                    customer(3, QStringLiteral("C"), QStringLiteral("+91 98765-43210"))};
    // A and C are stored in different spellings, yet both reduce to 9876543210, as does the
    // searched text.
    EXPECT_EQ(names(CustomerEntryRules::mobileMatches(customers, QStringLiteral("98765 43210"))),
              (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    // Text without digits has an empty key, which must find nobody.
    EXPECT_TRUE(CustomerEntryRules::mobileMatches(customers, QStringLiteral("none")).isEmpty());
}

TEST(CustomerEntryRulesTest, SuggestionsPutLeadingNameMatchesFirst)
{
    const QList<Customer> customers{
        customer(1, QStringLiteral("Abhirami"), QStringLiteral("9000000001")),
        customer(2, QStringLiteral("Ravi"), QStringLiteral("9876543210")),
        customer(3, QStringLiteral("Kumar"), QStringLiteral("+91 98765 11111")),
        customer(4, QStringLiteral("Zed"), QStringLiteral("9000000002"), QStringLiteral("33RAXYZ")),
        customer(5, QStringLiteral("Bala"), QStringLiteral("9000000003")),
    };
    // One letter is too short to search on, although several of these names contain an "a".
    EXPECT_TRUE(CustomerEntryRules::suggestions(customers, QStringLiteral("a")).isEmpty());
    // Ravi starts with the trimmed, case-blind text and moves ahead of Abhirami, who only contains
    // it; Zed is found through the GST number.
    EXPECT_EQ(names(CustomerEntryRules::suggestions(customers, QStringLiteral(" RA "))),
              (QStringList{QStringLiteral("Ravi"), QStringLiteral("Abhirami"), QStringLiteral("Zed")}));
    // Both match by mobile and neither by name. Kumar comes first although Ravi is earlier in the
    // input, so equal matches do not keep the input order.
    EXPECT_EQ(names(CustomerEntryRules::suggestions(customers, QStringLiteral("98765"))),
              (QStringList{QStringLiteral("Kumar"), QStringLiteral("Ravi")}));
}

TEST(CustomerRecordTest, MapFormReadsDefaultsAndTheLayoutsTypeColumn)
{
    const Customer empty = Customer::fromMap({{QStringLiteral("name"), QStringLiteral("Ravi")}});
    EXPECT_FALSE(empty.id.has_value());
    EXPECT_EQ(empty.customerType, QStringLiteral("Regular"));
    EXPECT_EQ(empty.openingBalanceType, QStringLiteral("RECEIVABLE"));
    // An unsaved customer still writes the id key, with a null value, so the map has the same keys
    // either way.
    EXPECT_TRUE(empty.toMap().contains(QStringLiteral("id")));
    EXPECT_TRUE(empty.toMap().value(QStringLiteral("id")).isNull());
    EXPECT_EQ(empty.toMap().size(), 13);

    // A file created at the current version keeps the type in balance_type.
    const Customer payable = Customer::fromMap({{QStringLiteral("id"), qint64(4)},
                                                {QStringLiteral("balance_type"), QStringLiteral("payable")},
                                                {QStringLiteral("opening_balance"), 250.5}});
    EXPECT_EQ(payable.id, 4);
    EXPECT_EQ(payable.openingBalanceType, QStringLiteral("PAYABLE"));
    EXPECT_DOUBLE_EQ(payable.openingBalance, 250.5);

    // With both keys present, opening_balance_type wins over balance_type.
    const Customer both = Customer::fromMap({{QStringLiteral("opening_balance_type"), QStringLiteral("PAYABLE")},
                                             {QStringLiteral("balance_type"), QStringLiteral("receivable")}});
    EXPECT_EQ(both.openingBalanceType, QStringLiteral("PAYABLE"));

    // Text is refused for an id even when it reads as a number.
    EXPECT_THROW(Customer::fromMap({{QStringLiteral("id"), QStringLiteral("7")}}), ArgumentError);
    EXPECT_THROW(Customer::fromMap({{QStringLiteral("credit_limit"), QStringLiteral("lots")}}), ArgumentError);
}

} // namespace
