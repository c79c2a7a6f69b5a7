#pragma once

#include "widgets/paged_table_model.h"

namespace erp {

// The ledger rows the screen lists, a page at a time, with the texts each
// entry shows: the particulars, the date, the reference, a receipt's mode, a
// bill's due line and the debit, credit and running balance in money form.
class CustomerLedgerRowModel : public PagedTableModel {
    Q_OBJECT

public:
    enum LedgerRole {
        ParticularsRole = RowRole + 1,
        DateTextRole,
        ReferenceRole,
        // A receipt's payment mode; empty for other rows.
        ModeTextRole,
        // A bill's "Paid" or "<age> • <due>"; empty for other rows.
        DueTextRole,
        // True for a bill with a due above the tolerance.
        OwesRole,
        // Empty when the side is 0.
        DebitTextRole,
        CreditTextRole,
        BalanceTextRole,
        // "opening", "bill", "payment" or "return".
        KindRole,
    };

    explicit CustomerLedgerRowModel(FetchPage fetch, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

} // namespace erp
