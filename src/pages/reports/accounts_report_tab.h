#pragma once

#include "models/reports/accounts_report.h"

class QWidget;

namespace erp {

// The ACCOUNTS tab's content: the four cash and digital cards over the
// movements table.
class AccountsReportTab {
public:
    static QWidget *build(const AccountsReport &report, QWidget *parent);
};

} // namespace erp
