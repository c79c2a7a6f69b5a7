#pragma once

#include "widgets/card_list_description.h"

namespace erp {

// One entry of the customer ledger as a card, read from
// CustomerLedgerRowModel's roles: a type icon (bills blue, receipts green,
// the opening row and returns orange), the particulars with the debit or
// credit, the date, reference and the receipt's mode or the bill's due line,
// and the running balance at the right.
class CustomerLedgerCard {
public:
    static CardListDescription description();
};

} // namespace erp
