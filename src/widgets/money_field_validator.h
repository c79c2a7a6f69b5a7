#pragma once

#include <QValidator>

class QLineEdit;

namespace erp {

// What a money field takes as it is typed or pasted: digits with at most one
// point and two decimals ("2360", "2360.5", "2360.50", ".5"); no grouping, no
// letters, and no sign except in the few fields whose figure may be below
// zero (an opening balance), which take one leading minus. A field set to
// text from elsewhere keeps it; the next edit must make it acceptable again.
class MoneyFieldValidator : public QValidator {
    Q_OBJECT

public:
    enum class Sign { None, MayBeNegative };

    explicit MoneyFieldValidator(Sign sign = Sign::None, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Gives the field this validator and the numeric keypad hint.
    static void apply(QLineEdit *field, Sign sign = Sign::None);

private:
    Sign m_sign;
};

} // namespace erp
