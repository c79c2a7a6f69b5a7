#pragma once

#include "utils/row_table.h"

namespace erp {

class SqlReader;

// The rows the dashboard snapshot walks over the whole file, read by column
// (BusinessDashboardSnapshot::fromRows over RowTables): only the columns the
// snapshot reads and the dashboard shows. Bills and job cards come newest
// first, as the screens read them, so rows of equal date keep their order.
class DashboardRowsStore {
public:
    explicit DashboardRowsStore(const SqlReader &reader) : m_reader(reader) {}

    RowTable bills() const;
    RowTable payments() const;
    RowTable jobCards() const;
    RowTable products() const;

private:
    const SqlReader &m_reader;
};

} // namespace erp
