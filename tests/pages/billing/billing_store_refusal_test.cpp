#include "billing_fixture.h"

#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/fast_labour_entry_row.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace erp::test {
namespace {

// The store's own refusal reaches the user in the snack bar, and the form
// keeps what was typed.
class BillingStoreRefusalTest : public BillingFixture {
protected:
    void fillBill(const QString &quantity)
    {
        QTest::mouseClick(test::child<QRadioButton>(page, "NON_GST"), Qt::LeftButton, {}, QPoint(5, 5));
        FastLabourEntryRow *row = test::child<FastLabourEntryRow>(page, "labour-table");
        typeInto(row->description(), QStringLiteral("Cable laying"));
        typeInto(row->quantity(), quantity);
        typeInto(row->rate(), QStringLiteral("1"));
        QTest::mouseClick(row->addButton(), Qt::LeftButton);
        typeInto(test::child<CustomerEntryFields>(page, "customer-fields")->nameField(), QStringLiteral("Asha Devi"));
        typeInto(test::child<CustomerEntryFields>(page, "customer-fields")->mobileField(),
                 QStringLiteral("9876501234"));
    }
    void clickSave() { QTest::mouseClick(test::child<QPushButton>(page, "save-bill"), Qt::LeftButton); }
};

TEST_F(BillingStoreRefusalTest, AQuantityAboveTheLimitShowsTheStoresSentence)
{
    open();
    fillBill(QStringLiteral("2000000000"));
    ASSERT_EQ(page->labourItems().size(), 1);
    clickSave();
    EXPECT_EQ(snack(),
              QStringLiteral("Could not save bill: Bad state: Item quantity cannot be more than 1,000,000,000."));
    EXPECT_TRUE(snackIsError());
    EXPECT_EQ(page->labourItems().size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);
}

TEST_F(BillingStoreRefusalTest, AClockPastTheLastDateShowsTheStoresSentence)
{
    session = makeSession(store, [] { return QDateTime(QDate(2200, 1, 5), QTime(10, 0)); });
    signInAdmin();
    open();
    fillBill(QStringLiteral("1"));
    clickSave();
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Could not save bill: Bad state: The bill date \"2200-01-05")))
        << snack().toStdString();
    EXPECT_TRUE(snack().endsWith(QStringLiteral("\" is not a valid date. Use the form yyyy-MM-dd.")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);
}

} // namespace
} // namespace erp::test
