#pragma once

#include "database/customers/customer_balance_count.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QtGlobal>

#include <limits>
#include <optional>

namespace erp {

class SqlExecutor;
class SqlReader;

// Each sales bill's part of its customer's figures, kept per bill in
// customer_bill_balances so that a write recounts only the bills it touched
// (counter bills and developer-desk sales among them, under the keys their
// receipts name, customer_balance_rows::OtherDocuments):
// what the bill adds to the balance (CustomerBalanceCount's rule: its grand
// total less the larger of its recorded and receipted money, its posted
// returns less their refunds taken off), whether an amount of it is no
// finite number, and whether it still owes and from when. A customer's
// figures are then its opening balance and receipts on account with the sum
// of its bills' kept parts.
class CustomerBillParts {
public:
    struct Part {
        qint64 customerId = 0;
        qint64 balancePaise = 0;
        bool unreadable = false;
        bool owing = false;
        // The due date, else the bill date, of an owing bill.
        std::optional<QDate> age;
        bool operator==(const Part &other) const = default;
    };

    // The parts of these bills (null: of every bill) whose customer id is an integer.
    static QHash<qint64, Part> count(const SqlReader &db, const QList<qint64> *billIds);
    // Counts these bills again and writes them (null: every bill, afresh).
    static void write(SqlExecutor &db, const QList<qint64> *billIds);
    // The kept parts of the bills whose ids lie in [firstBill, lastBill].
    static QHash<qint64, Part> kept(const SqlReader &db, qint64 firstBill = std::numeric_limits<qint64>::min(),
                                    qint64 lastBill = std::numeric_limits<qint64>::max());
    // These customers' figures from their bills' kept parts, opening balance
    // and receipts; an id without a customer row has none.
    static QHash<qint64, CustomerBalanceFigures> figures(const SqlReader &db, const QList<qint64> &customerIds);

    // The receipts a customer's figures read besides its bills' parts: on
    // account, or of an amount that may be no finite number (the condition
    // of their partial index, for readers to name exactly so).
    static QString receiptOnAccountOrLoose();
};

} // namespace erp
