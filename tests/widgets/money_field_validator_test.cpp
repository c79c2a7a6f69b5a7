#include "widgets/money_field_validator.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace erp {
namespace {

TEST(MoneyFieldValidatorTest, TypedAndPastedAmountsKeepDigitsAndTwoDecimals)
{
    struct Case {
        QString typed;
        QString shown;
    };
    for (const Case &c :
         {Case{QStringLiteral("2360.002360"), QStringLiteral("2360.00")},
          Case{QStringLiteral("2360.5"), QStringLiteral("2360.5")}, Case{QStringLiteral("12a3"), QStringLiteral("123")},
          Case{QStringLiteral("-50"), QStringLiteral("50")}, Case{QStringLiteral("+50"), QStringLiteral("50")},
          Case{QStringLiteral("1,250"), QStringLiteral("1250")}, Case{QStringLiteral("1 250"), QStringLiteral("1250")},
          Case{QStringLiteral("1.2.3"), QStringLiteral("1.23")}, Case{QStringLiteral("1e5"), QStringLiteral("15")},
          Case{QStringLiteral(".75"), QStringLiteral(".75")}}) {
        QLineEdit field;
        MoneyFieldValidator::apply(&field);
        field.show();
        QTest::keyClicks(&field, c.typed);
        EXPECT_EQ(field.text(), c.shown) << c.typed.toStdString();
        EXPECT_TRUE(field.inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    }
    // A pasted text lands whole or not at all.
    for (const Case &c :
         {Case{QStringLiteral("2360.002360"), QString()}, Case{QStringLiteral("-1"), QString()},
          Case{QStringLiteral("₹99"), QString()}, Case{QStringLiteral("12.5"), QStringLiteral("12.5")}}) {
        QLineEdit field;
        MoneyFieldValidator::apply(&field);
        field.show();
        QApplication::clipboard()->setText(c.typed);
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field.text(), c.shown) << c.typed.toStdString();
    }
}

} // namespace
} // namespace erp
