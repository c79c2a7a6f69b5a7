#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// Gives sales bill rows the figures of their posted returns and applied
// return credit (returned amount, net total, credit applied, balance net of
// them). Bills without either pass through unchanged.
class SaleBillReturnProjection {
public:
    static Rows project(const SqlReader &db, const Rows &bills);
};

} // namespace erp
