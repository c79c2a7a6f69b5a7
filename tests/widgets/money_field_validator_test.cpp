/*
 * Sends keystrokes and clipboard pastes into a line edit set up by MoneyFieldValidator::apply and
 * compares the text that remains. Both tests hand a table of inputs and expected texts to one
 * shared helper, which builds a new field for each row so that no text carries over. The tables
 * show that typing is judged key by key, while a paste is taken or refused as one piece.
 */
#include "widgets/money_field_validator.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace erp {
namespace {

struct ValidatorCase {
    QString typed;
    QString shown;
};

// Types (or, with `paste`, pastes) the text into a fresh money field and
// checks what the field then shows.
void expectShown(const QList<ValidatorCase> &cases, MoneyFieldValidator::Sign sign, bool paste = false)
{
    for (const ValidatorCase &c : cases) {
        QLineEdit field;
        MoneyFieldValidator::apply(&field, sign);
        field.show();
        if (paste) {
            QApplication::clipboard()->setText(c.typed);
            QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(&field, c.typed);
        }
        EXPECT_EQ(field.text(), c.shown) << c.typed.toStdString();
        EXPECT_TRUE(field.inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    }
}

TEST(MoneyFieldValidatorTest, TypedAndPastedAmountsKeepDigitsAndTwoDecimals)
{
    // A refused key is skipped and the next one is still tried. In 1.2.3 the second dot is dropped
    // but the 3 fits as second decimal, giving 1.23; in 2360.002360 the field is full after
    // 2360.00.
    expectShown({{QStringLiteral("2360.002360"), QStringLiteral("2360.00")},
                 {QStringLiteral("2360.5"), QStringLiteral("2360.5")},
                 {QStringLiteral("12a3"), QStringLiteral("123")},
                 {QStringLiteral("-50"), QStringLiteral("50")},
                 {QStringLiteral("+50"), QStringLiteral("50")},
                 {QStringLiteral("1,250"), QStringLiteral("1250")},
                 {QStringLiteral("1 250"), QStringLiteral("1250")},
                 {QStringLiteral("1.2.3"), QStringLiteral("1.23")},
                 {QStringLiteral("1e5"), QStringLiteral("15")},
                 {QStringLiteral(".75"), QStringLiteral(".75")}},
                MoneyFieldValidator::Sign::None);
    // A pasted text lands whole or not at all.
    expectShown({{QStringLiteral("2360.002360"), QString()},
                 {QStringLiteral("-1"), QString()},
                 {QStringLiteral("₹99"), QString()},
                 {QStringLiteral("12.5"), QStringLiteral("12.5")}},
                MoneyFieldValidator::Sign::None, true);
}

TEST(MoneyFieldValidatorTest, AFieldThatMayGoBelowZeroTakesOneLeadingMinus)
{
    // A minus counts at the very start and once: --5 keeps one, and 5- drops it because a digit
    // already stands before it.
    expectShown({{QStringLiteral("-250.755"), QStringLiteral("-250.75")},
                 {QStringLiteral("--5"), QStringLiteral("-5")},
                 {QStringLiteral("5-"), QStringLiteral("5")},
                 {QStringLiteral("-.5"), QStringLiteral("-.5")}},
                MoneyFieldValidator::Sign::MayBeNegative);
}

} // namespace
} // namespace erp
