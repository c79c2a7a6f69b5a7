#pragma once

#include <QValidator>

class QLineEdit;

namespace erp {

// What a money field takes as it is typed or pasted: digits with at most one
// point and two decimals ("2360", "2360.5", "2360.50", ".5"); no sign, no
// grouping, no letters. A field set to text from elsewhere keeps it; the
// next edit must make it acceptable again.
class MoneyFieldValidator : public QValidator {
    Q_OBJECT

public:
    explicit MoneyFieldValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Gives the field this validator and the numeric keypad hint.
    static void apply(QLineEdit *field);
};

} // namespace erp
