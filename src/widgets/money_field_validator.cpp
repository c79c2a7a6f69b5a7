#include "widgets/money_field_validator.h"

#include <QLineEdit>

namespace erp {

MoneyFieldValidator::MoneyFieldValidator(QObject *parent) : QValidator(parent) {}

QValidator::State MoneyFieldValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    qsizetype point = -1;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c == QLatin1Char('.')) {
            if (point >= 0)
                return Invalid;
            point = i;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return Invalid;
        }
    }
    if (point >= 0 && input.size() - point - 1 > 2)
        return Invalid;
    // A lone point is on its way to an amount.
    return input == QLatin1String(".") ? Intermediate : Acceptable;
}

void MoneyFieldValidator::apply(QLineEdit *field)
{
    field->setValidator(new MoneyFieldValidator(field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

} // namespace erp
