/*
 * Shows that a customer's two phone numbers can be read even when another column of the same row
 * makes the full record unreadable. The row is damaged directly in the table, then read both ways.
 */
#include "database/customers/customer_store.h"
#include "support/masters_fixture.h"
#include "support/test_writes.h"

#include "models/customers/customer.h"
#include "utils/row_value.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

class CustomerStoreTest : public MastersTest {};

TEST_F(CustomerStoreTest, PhonesAreReadAsStoredEvenWhenTheRestOfTheRecordWouldNotRead)
{
    // The blanks around and inside the number are deliberate: the phones have to come back exactly
    // as stored, not trimmed.
    const qint64 ravi = addCustomer(QStringLiteral("Ravi"), QStringLiteral(" 98765 43210 "));
    erp::test::update(db(), QStringLiteral("customers"),
                      {{QStringLiteral("whatsapp"), QStringLiteral("+91 90000 11111")},
                       // A damaged amount makes the whole record unreadable,
                       // but not the two numbers a message is sent to.
                       {QStringLiteral("opening_balance"), QStringLiteral("not a number")}},
                      QStringLiteral("id = ?"), {ravi});
    // Proves that the damage works, since otherwise the phone checks below would show nothing
    // special.
    EXPECT_ANY_THROW(CustomerStore(db()).getCustomer(ravi));

    const std::optional<Row> phones = CustomerStore(db()).getCustomerPhones(ravi);
    ASSERT_TRUE(phones.has_value());
    EXPECT_EQ(RowValue::text(*phones, QStringLiteral("mobile")), QStringLiteral(" 98765 43210 "));
    EXPECT_EQ(RowValue::text(*phones, QStringLiteral("whatsapp")), QStringLiteral("+91 90000 11111"));

    EXPECT_FALSE(CustomerStore(db()).getCustomerPhones(ravi + 1).has_value());
}

} // namespace
