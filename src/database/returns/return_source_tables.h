#pragma once

#include "models/returns/return_kind.h"

#include <QString>

namespace erp {

// The source-document tables and columns a return kind works on. Every
// name here comes from the code, never from input.
struct ReturnSourceTables {
    QString billTable;
    QString lineTable;
    QString lineBillColumn;
    QString paymentTable;
    QString paymentBillColumn;
    QString partyColumn;
    QString numberColumn;
    QString dateColumn;
    QString paidColumn;
    // Sales bills only: advance_paid also counts as paid.
    QString advanceColumn;

    static ReturnSourceTables of(ReturnKind kind);
};

} // namespace erp
