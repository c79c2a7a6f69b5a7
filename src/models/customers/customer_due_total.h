#pragma once

namespace erp {

// What customers owe the business over every branch and date: the number of
// customers whose closing balance is above 0.01 and the sum of those balances.
class CustomerDueTotal {
public:
    double total = 0.0;
    int count = 0;
};

} // namespace erp
