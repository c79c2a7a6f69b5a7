/*
 * Checks the plain-text and number rules behind the customer screens: the number a WhatsApp
 * message goes to, the wording of the due reminder and the ledger statement, the reading and
 * writing of amounts in the form, and the filtering of the customer list by a metric. The helpers
 * are called directly with values, without a database or a window. Messages are compared line by
 * line, so a changed blank line or word fails the test.
 */
#include "models/customers/customer.h"
#include "models/customers/customer_form_values.h"
#include "models/customers/customer_list_filter.h"
#include "models/customers/customer_whatsapp_messages.h"
#include "models/customers/customer_whatsapp_number.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace erp {
namespace {

TEST(CustomerWhatsAppNumberTest, KeepsTheNumberAsTypedExceptBlanksAndPunctuation)
{
    struct Case {
        const char *whatsapp;
        const char *mobile;
        const char *expected;
    };
    // A blank WhatsApp text falls back to the mobile. The country code 91 is put in front of ten
    // digits such as 9876543210, but not in front of 5123456789.
    const Case cases[] = {
        {"+91 98765 43210", "", "919876543210"},
        {"", "9876543210", "919876543210"},
        {"   ", " 98765-43210 ", "919876543210"},
        // A trunk 0 and a short number starting 0-5 are sent unchanged.
        {"09876543210", "", "09876543210"},
        {"5123456789", "", "5123456789"},
        {"(987) 654-3210", "", "919876543210"},
        // Only the leading "+" goes; any other stays.
        {"+9198+76543210", "", "9198+76543210"},
        // A WhatsApp text without a digit hides the mobile: no number.
        {"-", "9876543210", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CustomerWhatsAppNumber::of(QString::fromUtf8(c.whatsapp), QString::fromUtf8(c.mobile)),
                  QString::fromUtf8(c.expected))
            << c.whatsapp << " / " << c.mobile;
    }
    // The overload for a customer follows the same rules: with no WhatsApp number set, the mobile
    // is used and gets its 91.
    Customer customer;
    customer.mobile = QStringLiteral("7000000001");
    EXPECT_EQ(CustomerWhatsAppNumber::of(customer), QStringLiteral("917000000001"));
}

TEST(CustomerWhatsAppMessagesTest, DueReminderReadsEightLinesWithTheAge)
{
    const QString text =
        CustomerWhatsAppMessages::dueReminder(QStringLiteral("Sri Traders"), QStringLiteral("Ravi"), 1250.5, 1);
    // split() keeps empty parts, so the blank lines of the message show up as entries. QString()
    // compares equal to an empty string, which is why it can stand for them here.
    EXPECT_EQ(text.split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("Sri Traders"), QString(), QStringLiteral("Dear Ravi,"),
                           QStringLiteral("Your pending payment is ₹1250.50 (pending for 1 day)."),
                           QStringLiteral("Kindly arrange the payment at your convenience."), QString(),
                           QStringLiteral("Thank you,"), QStringLiteral("Sri Traders")}));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    // Zero days has its own wording, and only one day is written in the singular.
    EXPECT_EQ(CustomerWhatsAppMessages::ageText(0), QStringLiteral("due today"));
    EXPECT_EQ(CustomerWhatsAppMessages::ageText(12), QStringLiteral("pending for 12 days"));
}

TEST(CustomerWhatsAppMessagesTest, LedgerStatementNamesTheBalanceStatusWithoutSign)
{
    CustomerWhatsAppMessages::Statement s;
    s.businessName = QStringLiteral("Sri Traders");
    s.companyPhone = QStringLiteral("0421 222333");
    s.customerName = QStringLiteral("  Ravi ");
    s.mobile = QStringLiteral("9876543210");
    s.year = QStringLiteral("2026-27");
    s.branch = QStringLiteral("All Branches");
    // All Branches and All Transactions narrow nothing, so the statement has no line for either of
    // them.
    s.dueFilter = QStringLiteral("All Transactions");
    s.openingBalance = 0;
    s.totalSales = 1000;
    s.totalReceived = 1300;
    s.totalDue = 0;
    s.dueBillCount = 0;
    // The balance is 0 + 1000 - 1300 = -300. A negative balance means the customer has paid ahead,
    // so the label says Customer Advance and the amount is printed without its minus.
    s.closingBalance = -300;
    EXPECT_EQ(
        CustomerWhatsAppMessages::ledgerStatement(s).split(QLatin1Char('\n')),
        (QStringList{QStringLiteral("Sri Traders"), QString(), QStringLiteral("Customer Ledger"),
                     QStringLiteral("Customer: Ravi"), QStringLiteral("Mobile: 9876543210"),
                     QStringLiteral("Financial Year: 2026-27"), QString(), QStringLiteral("Opening Balance: ₹0.00"),
                     QStringLiteral("Sales: ₹1000.00"), QStringLiteral("Received: ₹1300.00"),
                     QStringLiteral("Outstanding Due: ₹0.00 (0 bills)"), QStringLiteral("Customer Advance: ₹300.00"),
                     QString(), QStringLiteral("Thank you for your business."),
                     QStringLiteral("Sri Traders - 0421 222333")}));

    // A narrowed ledger names its branch and filter; ±0.01 is cleared.
    s.branch = QStringLiteral("Head Office");
    s.dueFilter = QStringLiteral("Due");
    // Without a phone the last line is the business name alone, with no dash left behind.
    s.companyPhone.clear();
    s.dueBillCount = 1;
    for (double closing : {0.01, -0.01}) {
        s.closingBalance = closing;
        const QStringList lines = CustomerWhatsAppMessages::ledgerStatement(s).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("Branch: Head Office")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Due Filter: Due")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Outstanding Due: ₹0.00 (1 bill)")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Balance Cleared: ₹0.01"))) << closing;
        EXPECT_EQ(lines.last(), QStringLiteral("Sri Traders"));
    }
    s.closingBalance = 4500;
    // The line breaks on both sides make this match a whole line.
    EXPECT_TRUE(
        CustomerWhatsAppMessages::ledgerStatement(s).contains(QStringLiteral("\nOutstanding Balance: ₹4500.00\n")));
}

TEST(CustomerFormValuesTest, EmptyIsZeroAndATypoIsRefused)
{
    // amount() returns an optional, and an empty one never equals a number, so these checks also
    // prove that blank text is accepted.
    EXPECT_EQ(CustomerFormValues::amount(QString()), 0.0);
    EXPECT_EQ(CustomerFormValues::amount(QStringLiteral("  ")), 0.0);
    EXPECT_EQ(CustomerFormValues::amount(QStringLiteral(" 1250.5 ")), 1250.5);
    // A minus sign is read as part of the number, so a caller that wants no negative amounts has
    // to check for them itself.
    EXPECT_EQ(CustomerFormValues::amount(QStringLiteral("-1")), -1.0);
    for (const char *typo : {"abc", "12,50", "1 250", "nan", "inf"})
        EXPECT_FALSE(CustomerFormValues::amount(QString::fromUtf8(typo)).has_value()) << typo;
    // Zero is written as empty text, which amount() reads back as 0.
    EXPECT_EQ(CustomerFormValues::amountText(0), QString());
    EXPECT_EQ(CustomerFormValues::amountText(1250), QStringLiteral("1250.00"));
    EXPECT_EQ(CustomerFormValues::amountText(0.5), QStringLiteral("0.50"));
}

TEST(CustomerListFilterTest, MetricKeepsOnlyAmountsAboveAPaisa)
{
    const QList<qint64> ids{5, 4, 3, 2, 1};
    // Amounts are whole paise: 1 is dropped and 2 is kept. A customer missing from the hash or
    // with a negative amount is dropped too. The result follows the order of ids, as a QHash has
    // none of its own.
    const QHash<qint64, qint64> due{{5, 1}, {4, 2}, {2, 50000}};
    const QHash<qint64, qint64> collection{{3, 2}, {1, -500}, {5, 1}};
    EXPECT_EQ(CustomerListFilter::applyMetric(ids, QStringLiteral("due"), due, collection), (QList<qint64>{4, 2}));
    EXPECT_EQ(CustomerListFilter::applyMetric(ids, QStringLiteral("collection"), due, collection), (QList<qint64>{3}));
    EXPECT_EQ(CustomerListFilter::applyMetric(ids, QStringLiteral("total"), due, collection), ids);
    EXPECT_EQ(CustomerListFilter::dueCount(ids, due), 2);
    // With false as the first argument the text ignores the chosen metric.
    EXPECT_EQ(CustomerListFilter::emptyText(false, QStringLiteral("due")), QStringLiteral("No Customers Yet"));
    EXPECT_EQ(CustomerListFilter::emptyText(true, QStringLiteral("due")), QStringLiteral("No Due Pending Customers"));
    EXPECT_EQ(CustomerListFilter::emptyText(true, QStringLiteral("collection")),
              QStringLiteral("No Collection Customers Found"));
    EXPECT_EQ(CustomerListFilter::emptyText(true, QStringLiteral("total")), QStringLiteral("No Customers Found"));
}

} // namespace
} // namespace erp
