#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace erp {

class SqlExecutor;
class SqlReader;

// Each purchase bill's kept `open_from` (supplier_bill_dues): the first day
// of the month from which the monthly requirement's supplier dues no longer
// show the bill (SupplierDueRequirement::settledFrom); null while it stays
// open. A month reads only the bills still open at its start, not the whole
// history. Written with the supplier balances by PartyBalanceLedger.
class SupplierBillDues {
public:
    struct Due {
        qint64 supplierId = 0;
        // "yyyy-MM-dd" or null.
        QVariant openFrom;
        bool operator==(const Due &other) const = default;
    };

    // The figures of every bill with an integer supplier id (`supplierIds`
    // null), or of those suppliers' bills, counted from the bills, payments,
    // return notes and credit allocations.
    static QHash<qint64, Due> count(const SqlReader &db, const QList<qint64> *supplierIds);
    // Counts and writes them (replacing every row when `supplierIds` is null).
    static void write(SqlExecutor &db, const QList<qint64> *supplierIds);
    // The rows kept now.
    static QHash<qint64, Due> kept(const SqlReader &db);

    // The ids of the bills a month starting on the day bound as ?1
    // ("yyyy-MM-dd") may show: those open at its start, those whose
    // supplier id is no integer, and those of suppliers whose figures wait
    // to be counted again (party_balance_changes).
    static QString billsOpenAtSql();
    // The conditions of two partial indexes, for readers to name exactly so:
    // a purchase bill whose supplier id is no integer, a supplier payment
    // that names no bill.
    static QString untypedSupplierBill();
    static QString paymentWithoutBill();
    // party_balance_changes.kind of a supplier (PartyBalanceLedger::kSupplier).
    static constexpr int kChangedSupplier = 2;
};

} // namespace erp
