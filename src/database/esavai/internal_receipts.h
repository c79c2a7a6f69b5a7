#pragma once

#include "database/sqlite/database.h"

#include <QString>

namespace erp {

// The money customers pay on the side businesses' bills: customer_payments
// rows under the bill's negative pseudo id. The receipt written with a bill
// carries the kind's initial-receipt note; every other receipt under the same
// id is a later payment.
class InternalReceipts {
public:
    static const QString &counterBranch();
    static const QString &esavaiInitialNote();
    static const QString &developerInitialNote();

    static qint64 esavaiReference(qint64 billId);
    static qint64 developerReference(qint64 saleId);

    // "YYYY-YY" of the financial year (1 April to 31 March) of an ISO date
    // or date-time; today's financial year for a text that is not a date.
    static QString financialYear(const QString &date);

    // Inserts one receipt in the caller's transaction, numbered by the
    // program's one "REC-" rule inside it. Answers the new row id.
    static qint64 write(Transaction &txn, qint64 customerId, qint64 pseudoBillId, const QString &paymentDate,
                        const QString &branch, const QString &paymentMode, double amount,
                        const QString &referenceNumber, const QString &notes);

    // The branch developer receipts are booked to: the company's first active
    // branch, "Head Office" when none is active.
    static QString developerBranch(Database &database);
};

} // namespace erp
