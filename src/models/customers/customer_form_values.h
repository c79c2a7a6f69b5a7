#pragma once

#include <QString>

#include <optional>

namespace erp {

// The money fields of the customer form as typed and as shown again.
class CustomerFormValues {
public:
    // The trimmed text as a decimal; an empty text is 0. None for anything
    // else that is not a finite number: a typo must not save 0 silently.
    static std::optional<double> amount(const QString &text);
    // A stored amount as the field shows it: empty for 0, else two decimals.
    static QString amountText(double amount);
};

} // namespace erp
