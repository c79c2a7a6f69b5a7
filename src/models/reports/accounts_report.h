#pragma once

#include "utils/row.h"

namespace erp {

// The money that moved in one branch and period, newest first, with the
// cash and digital totals of what came in and went out (transfers between
// the shop and its site funds count in none of them).
struct AccountsReport {
    // Keys: date (the stored text), type, direction ("IN", "OUT",
    // "TRANSFER IN" or "TRANSFER OUT"), description, mode, amount (rupees,
    // never negative).
    Rows movements;
    double cashIn = 0.0;
    double cashOut = 0.0;
    double digitalIn = 0.0;
    double digitalOut = 0.0;
};

} // namespace erp
