/*
 * Scans an amount as it is typed, character by character, and hands a line edit a validator that
 * it then owns.
 */
#include "widgets/money_field_validator.h"

#include <QLineEdit>

namespace erp {

MoneyFieldValidator::MoneyFieldValidator(Sign sign, QObject *parent) : QValidator(parent), m_sign(sign) {}

QValidator::State MoneyFieldValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // With the sign allowed, "-12.50" is read from index 1; a minus anywhere else fails the digit
    // test.
    const qsizetype start = m_sign == Sign::MayBeNegative && input.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype point = -1;
    for (qsizetype i = start; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c == QLatin1Char('.')) {
            if (point >= 0)
                return Invalid;
            point = i;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return Invalid;
        }
    }
    // In "12.345" the point is at 2, so 6 - 2 - 1 = 3 decimals, one too many.
    if (point >= 0 && input.size() - point - 1 > 2)
        return Invalid;
    // A lone point or sign is on its way to an amount.
    const QStringView digits = QStringView(input).mid(start);
    // Empty text is Acceptable, so a blank field passes.
    return digits == QLatin1String(".") || (start > 0 && digits.isEmpty()) ? Intermediate : Acceptable;
}

void MoneyFieldValidator::apply(QLineEdit *field, Sign sign)
{
    field->setValidator(new MoneyFieldValidator(sign, field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

} // namespace erp

#include "moc_money_field_validator.cpp"
